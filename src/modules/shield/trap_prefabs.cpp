/*
 * Wraps the entity factory's ice and web traps as sources that the trap code can call without
 * knowing the prefab. A source keeps a settings prefix and a pair of build and spawn functions;
 * each call reads the world's settings, builds a bundle and hands it over in a PrefabTrap.
 */
#include "modules/shield/trap_prefabs.h"

#include <memory>
#include <string_view>
#include <utility>

#include "core/argconfig/config.h"
#include "entities/traps.h"

namespace velmoran::modules::shield {
namespace {

using BuildLaidTrap = entities::LaidTrapBundle (*)(std::string_view, const Config&);
using SpawnLaidTrap = ecs::Entity (*)(ecs::World&, entities::LaidTrapBundle);

// Owns one built trap until it is spawned. The references from trap() and transform() point into
// the bundle, so changes made through them reach the spawned trap only if made before spawn_lazy.
class PrefabTrap final : public traps::TrapBundle {
 public:
  PrefabTrap(entities::LaidTrapBundle bundle, SpawnLaidTrap spawn) : bundle_(std::move(bundle)), spawn_(spawn) {}
  traps::TrapComponent& trap() override { return bundle_.trap; }
  TransformComponent& transform() override { return bundle_.transform; }
  // Moves the bundle out, so this is called once and last.
  ecs::Entity spawn_lazy(ecs::World& world) override { return spawn_(world, std::move(bundle_)); }

 private:
  entities::LaidTrapBundle bundle_;
  SpawnLaidTrap spawn_;
};

traps::TrapBundleSource prefab_source(std::string_view prefix, BuildLaidTrap build, SpawnLaidTrap spawn) {
  // The prefix is captured as a view, not a copy: its text must outlive the source, as the string
  // literals below do.
  return [prefix, build, spawn](const ecs::World& world) -> std::unique_ptr<traps::TrapBundle> {
    // A world without settings builds the kind from its presets, as the
    // factory does.
    static const Config kNoSettings;
    const Config* config = world.try_fetch<Config>();
    return std::make_unique<PrefabTrap>(build(prefix, config != nullptr ? *config : kNoSettings), spawn);
  };
}

}  // namespace

traps::TrapBundleSource ice_trap_prefabs() {
  return prefab_source("entities.icetrap", &entities::build_ice_trap, &entities::spawn_ice_trap_lazy);
}

traps::TrapBundleSource web_trap_prefabs() {
  return prefab_source("entities.webtrap", &entities::build_web_trap, &entities::spawn_web_trap_lazy);
}

}  // namespace velmoran::modules::shield

#include "modules/shield/module.h"

#include <memory>

#include "modules/shield/systems/shield_filter.h"
#include "modules/shield/systems/trapping_shields.h"
#include "modules/shield/trap_prefabs.h"

namespace velmoran::modules::shield {
namespace {

// The trapping shields lay the traps of the IceTrap and WebTrap prefabs.
template <class S>
void register_trapping_shield(core::gameworld::SystemRegistry& registry, traps::TrapBundleSource (*source)()) {
  registry.add(S::name, S::timer_name, [source](const Config&) -> std::unique_ptr<ecs::SystemBox> {
    return std::make_unique<ecs::SystemHolder<S>>(S(source()));
  });
}

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ShieldDamageFilterSystem>(registry);
  register_trapping_shield<SpiderShieldSystem>(registry, &web_trap_prefabs);
  register_trapping_shield<IceShieldSystem>(registry, &ice_trap_prefabs);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "shield", .register_systems = register_systems}; }

}  // namespace velmoran::modules::shield

#include "modules/battleroyale/module.h"

#include "core/ecs/event_channel.h"
#include "modules/battleroyale/components.h"
#include "modules/battleroyale/settings.h"
#include "modules/battleroyale/systems/battleroyale.h"
#include "modules/gamemode/components.h"
#include "modules/grouploader/group_loader.h"

namespace velmoran::modules::battleroyale {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"BattleRoyaleComponent", &core::gameworld::register_kind<BattleRoyaleComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<BattleRoyaleSystem>(registry);
}

// Every round builds the arena from its group, so a battle-royale server
// without it could never run one.
Expected<bool> check_arena_group(ecs::World& world, const core::gameworld::WorldSetupContext& context) {
  if (!world.has_resource<ecs::EventChannel<gamemode::FortSpawnAllEvent>>()) {
    world.insert_resource(ecs::EventChannel<gamemode::FortSpawnAllEvent>{});
  }
  const auto* mode = world.try_fetch<gamemode::GameModeResource>();
  if (mode == nullptr || mode->mode != gamemode::GameMode::BattleRoyale) return true;
  const BattleRoyaleConfig config = read_battleroyale_config(context.config);
  const auto* loader = world.try_fetch<GroupLoader>();
  if (loader == nullptr || !loader->groups.contains(config.group)) {
    return fail("battleroyale.group \"" + config.group + "\" names no loaded map group");
  }
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "battleroyale",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = check_arena_group};
}

}  // namespace velmoran::modules::battleroyale

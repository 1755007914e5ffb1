/*
 * Describes the building module to the game world: its component kinds, its systems and a set-up
 * step. That step reads the build configuration and stores it as a world resource, which the
 * hand-over of a leaving player's buildings later fetches to tell buildings from other children
 * and to find their limits.
 */
#include "modules/building/module.h"

#include <utility>

#include "modules/building/components.h"
#include "modules/building/settings.h"
#include "modules/building/systems/AnticheatSuspectBuildRequestsSystem.h"
#include "modules/building/systems/build_checks.h"
#include "modules/building/systems/build_input.h"
#include "modules/building/systems/build_system.h"
#include "modules/building/systems/build_zone_sensor_system.h"
#include "modules/building/systems/scaffold_system.h"
#include "utils/log.h"

namespace velmoran::modules::building {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"BuilderComponent", &core::gameworld::register_kind<BuilderComponent>},
    {"BuildZoneComponent", &core::gameworld::register_kind<BuildZoneComponent>},
    {"BuildZoneSensorComponent", &core::gameworld::register_kind<BuildZoneSensorComponent>},
    {"FastBuildMarkerComponent", &core::gameworld::register_kind<FastBuildMarkerComponent>},
    {"ScaffoldComponent", &core::gameworld::register_kind<ScaffoldComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<BuildSystemNetworkInput>(registry);
  // The checks go in through the crafting pipeline's own registration for BuildPipeline, here
  // between the build input and BuildSystem.
  crafting::pipeline::register_checks<BuildPipeline>(registry);
  core::gameworld::register_system<BuildSystem>(registry);
  core::gameworld::register_system<ScaffoldSystem>(registry);
  core::gameworld::register_system<BuildZoneSensorSystem>(registry);
  core::gameworld::register_system<AnticheatSuspectBuildRequestsSystem>(registry);
}

// A configuration that can't be read fails the set-up with the reader's error and is not inserted,
// so this step never leaves a half-read one in the world.
Expected<bool> insert_building_resources(ecs::World& world, const core::gameworld::WorldSetupContext& context) {
  auto buildings = read_buildings_configuration(context.config);
  if (!buildings) return fail(buildings.error());
  world.insert_resource(std::move(*buildings));
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "building",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = insert_building_resources};
}

}  // namespace velmoran::modules::building

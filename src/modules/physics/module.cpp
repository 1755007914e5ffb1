#include "modules/physics/module.h"

#include "modules/physics/components.h"
#include "modules/physics/systems/damage_to_speed.h"
#include "modules/physics/systems/physics.h"
#include "modules/physics/systems/physics_report.h"
#include "modules/physics/systems/predicted_transform.h"
#include "modules/physics/systems/sensors.h"

namespace velmoran::modules::physics {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"PhysicsComponent", &core::gameworld::register_kind<PhysicsComponent>},
    {"SensorComponent", &core::gameworld::register_kind<SensorComponent>},
    {"DamageToSpeedComponent", &core::gameworld::register_kind<DamageToSpeedComponent>},
    {"PredictedTransformComponent", &core::gameworld::register_kind<PredictedTransformComponent>},
    {"ParentAttachedComponent", &core::gameworld::register_kind<ParentAttachedComponent>},
    {"PhysicsSyncTransformMarker", &core::gameworld::register_kind<PhysicsSyncTransformMarker>},
    {"VelocityComponent", &core::gameworld::register_kind<VelocityComponent>},
};

}  // namespace

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<PhysicsSystem>(registry);
  core::gameworld::register_system<PhysicsReportSystem>(registry);
  core::gameworld::register_system<PredictedTransformSystem>(registry);
  core::gameworld::register_system<SensorSystem>(registry);
  core::gameworld::register_system<DamageToSpeedSystem>(registry);
}

core::gameworld::WorldModule world_module() {
  return {.name = "physics", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::physics

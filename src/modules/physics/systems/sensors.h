#pragma once
// `sensors`: gives every sensor component a static sensor body where its
// entity stands when the component appears, and removes it with the component.
// Later changes of the component or moves of the entity do not reach the body.
// A position, angle or shape the physics world can't take leaves the sensor
// without a body, logged once per entity.
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/argconfig/config.h"
#include "core/ecs/change_sets.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/physics/components.h"
#include "modules/physics/refusal_log.h"
#include "modules/physics/world.h"
#include "modules/transform/components.h"

namespace velmoran::modules::physics {

class SensorSystem {
 public:
  static constexpr std::string_view name = "sensors";
  static constexpr std::string_view timer_name = "SensorSystem";
  using Writes = ecs::Types<SensorComponent, TransformComponent, PhysicsWorld, BodyOwnerMap, core::gameworld::PerfStatistics>;
  // A removal waits among the storage's change events until this step reads it.
  using RunsIfAny = ecs::Types<SensorComponent>;

  SensorSystem() = default;
  explicit SensorSystem(const Config&) {}

  void setup(ecs::World& world);
  void run(ecs::World& world);
  void dispose(ecs::World& world);

 private:
  ecs::ReaderId reader_id_;
  ecs::ChangeSets changes_;
  std::unordered_map<std::uint32_t, BodyHandle> body_by_index_;
  RefusalLog refusals_;
};

}  // namespace velmoran::modules::physics

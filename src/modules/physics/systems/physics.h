#pragma once
// `physics`: keeps one body per physics component, steps the world, applies
// the game's friction model and copies bodies back into marked transforms.
// Values the physics world can't take (a transform, velocity, mass, shape or
// attachment offset that is not finite) are not applied and are logged once
// per entity.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/change_sets.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/hierarchy/components.h"
#include "modules/pathfinding/grid.h"
#include "modules/physics/components.h"
#include "modules/physics/refusal_log.h"
#include "modules/physics/world.h"
#include "modules/transform/components.h"

namespace velmoran::modules::physics {

// Differences up to this (world units, radians) are not written back.
inline constexpr float kSyncThreshold = 0.01f;
inline constexpr float kFixedAngleThreshold = 0.01f;

// 1 - rate * dt, clamped to [0, 1]: the factor a velocity keeps after one step.
float friction_factor(float rate_per_second, float dt);

// Places a child body at `offset` in its parent's frame and turns it as its
// parent. Gives why the place was refused (an offset that is not finite),
// or nothing.
std::optional<std::string> place_attached_body(PhysicsWorld& world, BodyHandle child, BodyHandle parent, Vec2 offset);

class PhysicsSystem {
 public:
  static constexpr std::string_view name = "physics";
  static constexpr std::string_view timer_name = "PhysicsSystem";
  using Reads = ecs::Types<core::gameworld::TimeStep, PhysicsSyncTransformMarker, ParentAttachedComponent,
                           hierarchy::ChildComponent>;
  using Writes = ecs::Types<PhysicsComponent, TransformComponent, PhysicsWorld, BodyOwnerMap,
                            pathfinding::PathFindingGrid, core::gameworld::PerfStatistics>;

  PhysicsSystem() = default;
  explicit PhysicsSystem(const Config&) {}

  void setup(ecs::World& world);
  void run(ecs::World& world);
  void dispose(ecs::World& world);

 private:
  struct Built {
    BodyHandle body;
    // The grid areas this body blocked, freed exactly as marked.
    std::vector<Aabb> blocked;
  };

  void discard_body(ecs::World& world, std::uint32_t index);
  void build_body(ecs::World& world, ecs::Entity entity, PhysicsComponent& component, const TransformComponent& transform);

  ecs::ReaderId reader_id_;
  ecs::ChangeSets changes_;
  std::unordered_map<std::uint32_t, Built> body_by_index_;
  RefusalLog refusals_;
  // Kept between runs so that a steady tick allocates nothing.
  std::vector<BodyHandle> awake_;
  std::vector<std::uint32_t> moving_;
};

}  // namespace velmoran::modules::physics

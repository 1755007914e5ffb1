#pragma once
// Takes entities out of the simulation while no client sees them. An entity
// with a CullingComponent that stayed out of every client's view for longer
// than its timeout is frozen when it stands strictly inside the world borders
// (CullingMarker, input cleared, body stopped and static) and deleted
// otherwise, or when it has no position. A frozen entity that a client sees
// again is woken in the same tick: marker removed, body dynamic again.
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/character/components.h"
#include "modules/culling/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/replication/components.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"

namespace velmoran::modules::culling {

class CullingSystem {
 public:
  static constexpr std::string_view name = "culling";
  static constexpr std::string_view timer_name = "CullingSystem";

  using Reads = ecs::Types<CullingVisibleEntities, TransformComponent, tiled::WorldBorders,
                           entities::EntityTypeComponent, physics::PhysicsComponent, core::gameworld::Time>;
  using Writes = ecs::Types<replication::CullingComponent, CullingMarker, character::InputComponent,
                            physics::PhysicsWorld, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<replication::CullingComponent, CullingMarker>;

  void run(ecs::World& world);

 private:
  void count_down(ecs::World& world);
  void cull(ecs::World& world);
  void uncull(ecs::World& world);

  // The entities whose countdown ran out this run; capacity kept across runs.
  std::vector<ecs::Entity> culled_;
};

}  // namespace velmoran::modules::culling

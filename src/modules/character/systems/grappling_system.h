#pragma once
// `grappling_system`: the rope between a grappler and what its hook holds.
//   1. The replicated rope target follows the character's state: it stays
//      while the hook flies, stays while the rope is attached and its target
//      id still names an entity, and is cleared otherwise.
//   2. An attached rope pulls like an elastic band: once the gap between the
//      two ends (surface to surface for round bodies) passes the rope's
//      minimum length, a pull growing with the square of the stretch (full
//      strength at the maximum length, capped at the maximum speed) is
//      shared between the ends' push velocities by mass, the lighter end
//      moving more. A seated grappler pulls its vehicle, and a seated target
//      is pulled with its vehicle.
// A rope whose maximum length is not above its minimum pulls at full strength
// as soon as it is stretched, rather than dividing by zero. A rope whose
// maximum speed is not positive has no cap: its pull and the ends' pushes
// are not cut (a knock-back survives a taut rope).
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/character/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

// The mass of a rope end without a body.
inline constexpr float kRopeEndMass = 0.1f;

// The share of the rope's stretch between its minimum and maximum length,
// squared: 0 at the minimum, 1 at the maximum, above 1 beyond. A rope whose
// maximum is not above its minimum gives 1.
float rope_stretch(float gap, float min_length, float max_length);

class GrapplingSystem {
 public:
  static constexpr std::string_view name = "grappling_system";
  static constexpr std::string_view timer_name = "GrapplingSystem";
  using Reads = ecs::Types<CharacterComponent, id::EntityTable, TransformComponent, physics::PhysicsComponent,
                           physics::PhysicsWorld, hierarchy::ChildComponent>;
  using Writes = ecs::Types<GrapplingComponent, physics::VelocityComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<GrapplingComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::character

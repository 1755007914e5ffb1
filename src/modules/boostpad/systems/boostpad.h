#pragma once
// `boostpad`: boost pads and travolators push what stands on them. Every tick,
//   1. contacts: an entity that started intersecting a pad in the last
//      physics step joins its `contacts`; one that stopped leaves them (every
//      occurrence);
//   2. each pad keeps only contacts that are alive and lie strictly within
//      3.0 units of it;
//   3. a pad that is wired (ElectricalComponent) and not powered pushes
//      nothing, nor does a pad whose speed is 0 or less (it would hold its
//      riders still for good); any other pushes each contact that has a
//      VelocityComponent:
//      its wanted velocity gains direction x speed / m, then is cut down to
//      length |speed / m| when longer (and longer than 0.01). The direction is
//      the pad's rotation turned by the kind's `angle`; m is the squared mass
//      of the pad's own dynamic body, or 1 for a pad without a body, with a
//      static or massless body, or whose mass gives no usable number.
// From rest an entity thus reaches the pad's speed in one tick, and a faster
// one is slowed to it.
#include <string_view>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/environment/components.h"
#include "modules/physics/components.h"
#include "modules/physics/contacts.h"
#include "modules/physics/world.h"
#include "modules/transform/components.h"

namespace velmoran::modules::boostpad {

// Contacts at this distance or more from the pad are dropped without an event.
inline constexpr float kContactRange = 3.0f;

// The divisor of a pad's speed: its body's mass squared, or 1 without a body,
// for a static body or one of mass 0 or less (contacts cannot move it), and
// when the square or the divided speed would be no usable number.
float push_divisor(const physics::BodyState* pad_body, float speed);

// The push direction of a pad at `rotation` whose kind turns it by `angle`.
Vec2 push_direction(float rotation, float angle);

// One tick's push of `velocity` by a pad: adds direction x push, then limits
// the length to |push|.
Vec2 pushed_velocity(Vec2 velocity, Vec2 direction, float push);

class BoostPadSystem {
 public:
  static constexpr std::string_view name = "boostpad";
  static constexpr std::string_view timer_name = "BoostPadSystem";
  using Reads = ecs::Types<physics::PhysicsComponent, environment::ElectricalComponent, TransformComponent,
                           physics::PhysicsWorld, physics::BodyOwnerMap>;
  using Writes = ecs::Types<environment::BoostPadComponent, physics::VelocityComponent, physics::ProximityPairs,
                            core::gameworld::PerfStatistics>;
  // Contacts are noted on pads only.
  using RunsIfAny = ecs::Types<environment::BoostPadComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::boostpad

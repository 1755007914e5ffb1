#pragma once
// `transport`: turns the driver's input into every vehicle's wanted velocity
// once per tick, as a simple car.
//
// The body's velocity splits into a forward part F along (-sin r, cos r) and
// a sideways part S along (cos r, sin r), r being the vehicle's rotation. Gas
// accelerates F up to the maximum speed M = speed * multiplier (M times
// `max_speed_backward_k` while the gas points backwards); gas against the
// motion brakes at twice the acceleration and loosens the tyres' grip. A
// vehicle faster than M loses `max_speed_friction` a tick down to exactly M;
// without gas it loses `friction`, and while nobody drives also
// `disabled_friction` of both parts. Steering turns the vehicle in proportion
// to F / M (at most twice), backwards when reversing, one unit more while
// braking; the grip damps S. On a tile whose friction is below 0.5 (snow) M
// shrinks by `snow_speed_coef` and the velocity only moves towards the
// engine's by `snow_friction_coef` * delta a tick. The result goes into the
// vehicle's VelocityComponent, which the velocity step hands to the body.
//
// The driver is the occupant of the first seat; a vehicle without seats or
// with that seat empty is not driven. The replicated `steering` and `gas`
// follow the input when it moved by more than 0.1. A vehicle nobody drives and
// without engine acceleration turns about its centre of mass to face the way
// it slides.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/character/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tiled/tilemap.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::transport {

// Below this tile friction a vehicle is on snow.
inline constexpr float kSnowFriction = 0.5f;
// Input changes up to this size are not sent to clients.
inline constexpr float kReplicatedInputStep = 0.1f;
// A slide slower than this, or a turn smaller than kSlideTurn, leaves an
// unmanned vehicle as it is.
inline constexpr float kSlideSpeed = 0.1f;
inline constexpr float kSlideTurn = 0.02f;

// One tick of one vehicle, as the engine model sees it.
struct DriveInput {
  Vec2 body_velocity;      // the body's current linear velocity; (0, 0) without a body
  float rotation = 0.0f;   // radians
  float max_speed = 0.0f;  // speed * multiplier, before the ground and the gear
  bool driven = false;     // the driver's seat is taken
  Vec2 move;               // the driver's input: x steers, y is the gas; (0, 0) without one
  float delta = 0.0f;      // seconds
  bool on_snow = false;
  // The wanted velocities of the previous tick, which snow blends with.
  Vec2 linear;
  float angular = 0.0f;
};

struct DriveOutput {
  Vec2 linear;
  float angular = 0.0f;
};

// The wanted velocities of a vehicle with the engine settings of `engine`.
DriveOutput drive(const TransportComponent& engine, const DriveInput& in);

// Whether the ground under `position` is snow: the first tile there that has
// properties has a friction below kSnowFriction. No map or no such tile: no.
bool on_snow(const tiled::TileMap* map, Vec2 position);

// Copies the input into the replicated `steering` and `gas`, each only when it
// moved by more than kReplicatedInputStep (then flagged for sending).
void replicate_inputs(TransportComponent& transport, Vec2 move);

// The turn (radians, within (-pi, pi]) that brings a body at `angle` to face
// along `velocity`, the facing being the body's angle + pi/2.
float slide_turn(float angle, Vec2 velocity);

class TransportSystem {
 public:
  static constexpr std::string_view name = "transport";
  static constexpr std::string_view timer_name = "TransportSystem";
  using Reads = ecs::Types<core::gameworld::Time, tiled::TileMap, TransportSeatComponent, character::InputComponent,
                           character::SpeedComponent, TransformComponent, physics::PhysicsComponent>;
  using Writes = ecs::Types<TransportComponent, physics::VelocityComponent, physics::PhysicsWorld,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<TransportComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::transport

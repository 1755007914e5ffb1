#include "modules/transport/systems/transport.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::transport {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;

// Into [0, 2 pi).
float full_turn(float angle) {
  float wrapped = std::fmod(angle, kTwoPi);
  if (wrapped < 0.0f) wrapped += kTwoPi;
  return wrapped;
}

// +1 or -1 by the sign bit, so that -0 steers as a backwards motion does.
float sign_of(float value) { return std::copysign(1.0f, value); }

}  // namespace

DriveOutput drive(const TransportComponent& engine, const DriveInput& in) {
  float max_speed = in.max_speed;
  if (in.on_snow) max_speed *= engine.snow_speed_coef;
  const float sin_r = std::sin(in.rotation);
  const float cos_r = std::cos(in.rotation);
  float forward = in.body_velocity.y * cos_r - in.body_velocity.x * sin_r;
  float side = in.body_velocity.x * cos_r + in.body_velocity.y * sin_r;
  const float steering = in.move.x;
  const float gas = in.move.y;
  if (gas < 0.0f) max_speed *= engine.max_speed_backward_k;

  // The tyres grip unless a braking step loosens them.
  float grip = 1.0f;
  if (gas != 0.0f && (std::fabs(forward) < max_speed || std::signbit(gas) == std::signbit(forward))) {
    const bool braking = (gas < 0.0f && forward > 0.0f) || (gas > 0.0f && forward < 0.0f);
    if (braking) grip = 0.0f;
    forward += in.delta * engine.acceleration * (braking ? 2.0f : 1.0f) * gas;
    forward = std::max(-max_speed, std::min(max_speed, forward));
  }

  if (std::fabs(forward) > max_speed) {
    forward *= 1.0f - engine.max_speed_friction;
    if (std::fabs(forward) < max_speed) forward = std::copysign(max_speed, forward);
  }

  if (std::fabs(gas) < 0.01f) {
    forward *= 1.0f - engine.friction;
    if (!in.driven) {
      forward *= 1.0f - engine.disabled_friction;
      side *= 1.0f - engine.disabled_friction;
    }
  } else if (engine.acceleration < 0.01f) {
    forward *= 1.0f - engine.friction;
  }

  float ratio = std::fabs(max_speed) > 0.01f ? std::fabs(forward) / max_speed : 0.0f;
  if (ratio > 2.0f) ratio = 2.0f;
  const float angular =
      -2.0f * steering * sign_of(forward) * ((1.0f - grip) + ratio) * engine.horizontal_input_modifier;
  side *= (1.0f - 0.5f * ratio * grip) * (1.0f - engine.static_side_friction);

  const Vec2 linear{side * cos_r - forward * sin_r, side * sin_r + forward * cos_r};
  if (in.on_snow && engine.snow_friction_coef > 0.1f) {
    // A share above 1 would overshoot the engine's velocity and, above 2,
    // swing further out every tick.
    const float k = std::clamp(engine.snow_friction_coef * in.delta, 0.0f, 1.0f);
    return {k * linear + (1.0f - k) * in.linear, k * angular + (1.0f - k) * in.angular};
  }
  return {linear, angular};
}

bool on_snow(const tiled::TileMap* map, Vec2 position) {
  if (map == nullptr) return false;
  const tiled::TileProperties* tile = map->tile_properties_at(position.x, position.y);
  return tile != nullptr && tile->friction < kSnowFriction;
}

void replicate_inputs(TransportComponent& transport, Vec2 move) {
  if (std::fabs(transport.steering.value - move.x) > kReplicatedInputStep) transport.steering.set(move.x);
  if (std::fabs(transport.gas.value - move.y) > kReplicatedInputStep) transport.gas.set(move.y);
}

float slide_turn(float angle, Vec2 velocity) {
  const float facing = full_turn(angle);
  const float wanted = full_turn(std::atan2(velocity.y, velocity.x) - kPi / 2.0f);
  const float turns[] = {wanted - facing, wanted - (facing + kTwoPi), wanted + kTwoPi - facing};
  float best = turns[0];
  for (const float turn : turns) {
    if (std::fabs(turn) <= std::fabs(best)) best = turn;
  }
  return best;
}

void TransportSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& bodies = world.fetch_mut<physics::PhysicsWorld>();
    const tiled::TileMap* map = world.try_fetch<tiled::TileMap>();
    const float delta = static_cast<float>(world.fetch<core::gameworld::Time>().delta);
    const auto& seats = world.read<TransportSeatComponent>();
    const auto* inputs = ecs::try_read<character::InputComponent>(world);

    ecs::join(world.entities(), world.write<TransportComponent>(), world.write<physics::VelocityComponent>(),
              world.read<TransformComponent>(), world.read<physics::PhysicsComponent>(),
              world.read<character::SpeedComponent>())
        .each([&](ecs::Entity, TransportComponent& transport, physics::VelocityComponent& velocity,
                  const TransformComponent& transform, const physics::PhysicsComponent& physics,
                  const character::SpeedComponent& speed) {
          const auto body = physics.body ? bodies.body(*physics.body) : std::nullopt;

          DriveInput in;
          in.body_velocity = body ? body->linear_velocity : Vec2{};
          in.rotation = transform.rotation.value;
          in.max_speed = speed.speed * speed.multiplier;
          in.delta = delta;
          in.on_snow = on_snow(map, transform.position.value);
          in.linear = velocity.linear;
          in.angular = velocity.angular;
          const TransportSeatComponent* driver_seat =
              transport.seat_entities.empty() ? nullptr : seats.get(transport.seat_entities.front());
          if (driver_seat != nullptr && driver_seat->occupant) {
            in.driven = true;
            if (const auto* input = ecs::try_get(inputs, *driver_seat->occupant)) in.move = input->move;
          }

          const DriveOutput out = drive(transport, in);
          replicate_inputs(transport, in.move);
          velocity.linear = out.linear;
          velocity.angular = out.angular;

          if (!in.driven && transport.acceleration < 0.01f && body && velocity.linear.length() > kSlideSpeed) {
            const float turn = slide_turn(body->angle, body->linear_velocity);
            if (std::fabs(turn) > kSlideTurn) bodies.turn_about_center(*physics.body, turn);
          }
        });
  });
}

}  // namespace velmoran::modules::transport

#include "modules/boostpad/systems/boostpad.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::boostpad {
namespace {

constexpr float kAngleEpsilon = 1.1920929e-7f;
constexpr float kMinLimitedSpeed = 0.01f;

}  // namespace

float push_divisor(const physics::BodyState* pad_body, float speed) {
  // A static body, like one of mass 0 or less, has no mass that contacts feel.
  if (pad_body == nullptr || pad_body->status == physics::BodyStatus::Static || !(pad_body->mass > 0.0f)) {
    return 1.0f;
  }
  const float m = pad_body->mass * pad_body->mass;
  // A mass whose square or quotient is no usable number would make the push
  // infinite or no number at all.
  if (!(m > 0.0f) || !std::isfinite(m) || !std::isfinite(speed / m)) return 1.0f;
  return m;
}

Vec2 push_direction(float rotation, float angle) {
  const Vec2 facing{std::cos(rotation), std::sin(rotation)};
  return std::fabs(angle) > kAngleEpsilon ? rotate(facing, angle) : facing;
}

Vec2 pushed_velocity(Vec2 velocity, Vec2 direction, float push) {
  Vec2 v = velocity + direction * push;
  const float limit = std::fabs(push);
  const float length = v.length();
  if (length > limit && length > kMinLimitedSpeed) v = v * (limit / length);
  return v;
}

void BoostPadSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& pads = world.write<environment::BoostPadComponent>();
    const auto& transforms = world.read<TransformComponent>();
    const ecs::Entities& entities = world.entities();

    const auto* physics_world = world.try_fetch<physics::PhysicsWorld>();
    const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
    const auto note = [&](ecs::Entity pad, ecs::Entity other, bool started) {
      environment::BoostPadComponent* p = pads.get_mut(pad);
      if (p == nullptr) return;
      if (started) {
        p->contacts.push_back(other);
      } else {
        std::erase(p->contacts, other);
      }
    };
    if (physics_world != nullptr && owners != nullptr) {
      for (const physics::EntityContact& contact :
           world.fetch_mut<physics::ProximityPairs>().resolve(*physics_world, *owners)) {
        note(contact.first, contact.second, contact.started);
        note(contact.second, contact.first, contact.started);
      }
    }

    const auto* electricals = ecs::try_read<environment::ElectricalComponent>(world);
    const auto* bodies = ecs::try_read<physics::PhysicsComponent>(world);
    auto& velocities = world.write<physics::VelocityComponent>();
    ecs::join(entities, pads, transforms)
        .each([&](ecs::Entity pad, environment::BoostPadComponent& p, const TransformComponent& at) {
          if (p.contacts.empty()) return;
          const Vec2 centre = at.position.value;
          std::erase_if(p.contacts, [&](ecs::Entity e) {
            const TransformComponent* there = transforms.get(e);
            return there == nullptr || !(distance(centre, there->position.value) < kContactRange);
          });

          const auto* electrical = ecs::try_get(electricals, pad);
          if (electrical != nullptr && !environment::is_powered(*electrical)) return;
          // A pad without a speed (none in its section) pushes nothing and
          // leaves its riders' speed alone rather than clamping it to 0.
          if (!(p.speed > 0.0f)) return;
          std::optional<physics::BodyState> state;
          if (const auto* body = ecs::try_get(bodies, pad); body != nullptr && body->body && physics_world != nullptr) {
            state = physics_world->body(*body->body);
          }
          const float push = p.speed / push_divisor(state ? &*state : nullptr, p.speed);
          const Vec2 direction = push_direction(at.rotation.value, p.angle);
          for (const ecs::Entity e : p.contacts) {
            if (physics::VelocityComponent* v = velocities.get_mut(e)) {
              v->linear = pushed_velocity(v->linear, direction, push);
            }
          }
        });
  });
}

}  // namespace velmoran::modules::boostpad

#include "modules/physics/systems/damage_to_speed.h"

#include <algorithm>
#include <cmath>

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::physics {

bool apply_damage_push(PhysicsWorld& world, BodyHandle body, const DamageToSpeedComponent& push, float source_rotation,
                       float amount) {
  if (!world.contains(body)) return false;
  const float pushed = push.rate * amount;
  if (std::isnan(pushed)) return false;  // min() would turn it into the largest push
  const float speed = std::min(push.max, pushed);
  Vec2 direction{std::cos(source_rotation), std::sin(source_rotation)};
  float length = direction.length();
  if (length <= 0.01f) length = 1.0f;
  direction = direction * (1.0f / length);
  return world.set_linear_velocity(body, direction * speed);
}

void DamageToSpeedSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* hits = world.try_fetch<damage::DamageEvents>();
    auto* bodies = world.try_fetch_mut<PhysicsWorld>();
    if (hits == nullptr || hits->events.empty() || bodies == nullptr) return;
    if (!world.has_storage<DamageToSpeedComponent>() || !world.has_storage<PhysicsComponent>() ||
        !world.has_storage<TransformComponent>()) {
      return;
    }
    const auto& pushes = world.read<DamageToSpeedComponent>();
    const auto& physics = world.read<PhysicsComponent>();
    const auto& transforms = world.read<TransformComponent>();
    for (const damage::DamageEvent& hit : hits->events) {
      const DamageToSpeedComponent* push = pushes.get(hit.to);
      if (push == nullptr) continue;
      const PhysicsComponent* target = physics.get(hit.to);
      const TransformComponent* source = transforms.get(hit.from);
      if (target == nullptr || !target->body || source == nullptr) continue;
      (void)apply_damage_push(*bodies, *target->body, *push, source->rotation.get(), hit.damage);
    }
  });
}

}  // namespace velmoran::modules::physics

#include "modules/bullet/systems/bullet_redirect.h"

#include <cmath>

#include "core/ecs/try_read.h"
#include "modules/damage/filter_chain.h"

namespace velmoran::modules::bullet {

void BulletRedirectSystem::run(ecs::World& world) {
  const auto* bullets = ecs::try_read<BulletComponent>(world);
  const auto* staminas = ecs::try_read<stamina::StaminaComponent>(world);
  const auto* transforms = ecs::try_read<TransformComponent>(world);
  const auto* physics_components = ecs::try_read<physics::PhysicsComponent>(world);
  const auto* ids = ecs::try_read<id::IdComponent>(world);
  auto* bodies = world.try_fetch_mut<physics::PhysicsWorld>();

  damage::run_damage_filter<damage::filter_rules("bullet_redirect")>(
      world, timer_name, pending_, [&](damage::DamageEvent& hit, std::vector<damage::DamageEvent>&) {
        const ecs::Entity attacker = hit.from;
        const ecs::Entity projectile = hit.to;
        if (!world.is_alive(projectile)) return;
        const BulletComponent* bullet = ecs::try_get(bullets, projectile);
        if (bullet == nullptr || !hit.redirectable) return;
        if (!bullet->allow_redirect || bullet->movement_mode == MovementMode::Boomerang) return;
        const bool alive_attacker = world.is_alive(attacker);
        if (const auto* stamina = alive_attacker ? ecs::try_get(staminas, attacker) : nullptr;
            stamina != nullptr && stamina->low_mode) {
          return;
        }
        const TransformComponent* at = alive_attacker ? ecs::try_get(transforms, attacker) : nullptr;
        if (at == nullptr) return;
        const physics::PhysicsComponent* body_record = ecs::try_get(physics_components, projectile);
        if (body_record == nullptr || !body_record->body) return;

        const float facing = at->rotation.get();
        const Vec2 direction{std::cos(facing), std::sin(facing)};
        if (const auto state = bodies != nullptr ? bodies->body(*body_record->body) : std::nullopt) {
          bodies->set_linear_velocity(*body_record->body, direction * state->linear_velocity.length());
          bodies->turn_about_center(*body_record->body, std::atan2(direction.y, direction.x) - state->angle);
        }
        if (auto* wanted = ecs::try_get_mut<physics::VelocityComponent>(world, projectile)) {
          wanted->linear = direction * wanted->linear.length();
        }
        if (auto* child = ecs::try_get_mut<hierarchy::ChildComponent>(world, projectile)) {
          child->parent = attacker;
          if (const auto* id = ecs::try_get(ids, attacker)) child->parent_id.set(id->id);
        }
        if (auto* start = ecs::try_get_mut<InitialPositionComponent>(world, projectile)) {
          start->position = at->position.get();
        }
      });
}

}  // namespace velmoran::modules::bullet

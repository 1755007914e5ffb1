#include "modules/tower/systems/towers.h"

#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "entities/factory.h"

namespace velmoran::modules::tower {

TowerSystem::TowerSystem() : make_(&entities::create_entity_of_type) {}

void TowerSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double delta = world.fetch<core::gameworld::Time>().delta;
    if (items_ == nullptr) items_ = &inventory::items_database();
    const auto* table = world.try_fetch<id::EntityTable>();
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    const auto& transforms = world.read<TransformComponent>();
    const auto& predicted = world.read<physics::PredictedTransformComponent>();
    ecs::join(world.entities(), world.write<TowerComponent>(), world.read<ai::TargetSearchComponent>(), transforms,
              world.read<id::IdComponent>())
        .each([&](ecs::Entity e, TowerComponent& tower, const ai::TargetSearchComponent& search,
                  const TransformComponent& transform, const id::IdComponent& id) {
          tower.timer -= delta;
          if (!(tower.timer < 0.0)) return;
          tower.timer = tower.timeout;

          const auto target = ai::usable_position(search.target, world.entities(), transforms);
          if (!target) return;
          const inventory::ItemAction* action = ai::weapon_record(*items_, tower.weapon);
          const auto* weapon = action != nullptr ? action->get<inventory::RangedWeaponAction>() : nullptr;
          if (weapon == nullptr) return;

          const Vec2 at = transform.position.value;
          Vec2 aim = *target;
          if (const auto* samples = predicted.get(*search.target)) {
            if (const auto t = ai::lead_time(distance(*target, at), weapon->bullet_speed)) {
              aim = ai::lead_prediction(*samples, *t).value_or(aim);
            }
          }

          ai::announce_attack(broadcasts, table, e, 0.0, 0.0, 0, tower.weapon);

          const Vec2 v = aim - at;
          const float length = v.length();
          // A target on the tower's own spot is shot at along the short difference itself.
          const Vec2 direction = length > ai::kShortLength ? v * (1.0f / length) : v;
          ai::BulletShot shot = ai::ranged_shot(*weapon, ai::kTowerShot);
          shot.shooter = e;
          shot.shooter_id = id.id;
          shot.position = at + direction * weapon->bullet_offset;
          shot.direction = direction;
          shot.tag_filter = {tags::Tag::IgnoreWhenShootFromPlatform};
          ai::queue_bullet(world, std::move(shot), make_);
        });
  });
}

}  // namespace velmoran::modules::tower

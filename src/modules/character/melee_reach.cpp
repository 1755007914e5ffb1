#include "modules/character/melee_reach.h"

#include <cmath>

#include "core/ecs/try_read.h"
#include "modules/physics/hit_geometry.h"
#include "modules/physics/world.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

void gather_melee_targets(const ecs::World& world, const inventory::MeleeWeaponAction& melee, const MeleeReach& reach,
                          std::vector<ecs::Entity>& out) {
  out.clear();
  if (melee.attack_angle < kAllRoundAttackAngle) {
    const auto* bodies = world.try_fetch<physics::PhysicsWorld>();
    const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
    if (bodies == nullptr || owners == nullptr) return;
    physics::cast_hit_fan(*bodies, *owners,
                          {.origin = reach.origin,
                           .direction = {std::cos(reach.rotation), std::sin(reach.rotation)},
                           .distance = melee.distance + reach.own_radius,
                           .angle = reach.fan_angle,
                           .step = kMeleeFanStep},
                          out);
    return;
  }
  const auto* hash = world.try_fetch<spatial::SpatialHash>();
  const auto* transforms = ecs::try_read<TransformComponent>(world);
  if (hash == nullptr || transforms == nullptr) return;
  hash->query_into(reach.origin, melee.distance, out);
  std::erase_if(out, [&](ecs::Entity e) {
    const TransformComponent* at = transforms->get(e);
    return at == nullptr || !((at->position.value - reach.origin).length() < melee.distance);
  });
}

}  // namespace velmoran::modules::character

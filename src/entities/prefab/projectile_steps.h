#pragma once
// The steps of the components a projectile carries that no other family has:
// the projectile's own record. Its speed reuses the creatures' step (speed 0,
// multiplier 1, then ".speed.speed"); its start point, body-follows-transform
// marker and wanted velocity start at their defaults and have no reader.
#include "entities/prefab/creature_steps.h"
#include "entities/prefab/prefab.h"
#include "modules/bullet/components.h"
#include "modules/bullet/settings.h"

namespace velmoran::entities::prefab {

// No actions, no damage, range or push (the launcher writes them), no items
// (345), the sword as the item a caught projectile gives back, damage kind
// melee, normal flight; then the seven ".bullet.*" keys.
template <>
struct Step<modules::bullet::BulletComponent> {
  static void preset(modules::bullet::BulletComponent& bullet, const BuildContext&) {
    bullet = modules::bullet::BulletComponent{};
  }
  static void read(modules::bullet::BulletComponent& bullet, const BuildContext& context) {
    modules::bullet::read_bullet_settings(bullet, context.prefix, context.config);
  }
};

}  // namespace velmoran::entities::prefab

#pragma once
// Projectiles: BulletComponent, ReflectBulletComponent and the projectile
// kinds' settings reader.
#include "core/gameworld/world_module.h"

namespace velmoran::modules::bullet {

core::gameworld::WorldModule world_module();

}  // namespace velmoran::modules::bullet

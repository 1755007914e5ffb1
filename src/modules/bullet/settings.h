#pragma once
// Reader of a projectile kind's settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/bullet/components.h"

namespace velmoran::modules::bullet {

// "<prefix>.bullet." followed by "critical_chance", "angular_speed",
// "movement_mode" ("normal" or "boomerang"), "return_type" (an item name),
// "tag" (a damage kind name), "collider" and "death" (action entries:
// ".action" and ".args" below them). Mode and damage kind are names in any
// case. A missing or unreadable value, or a name that matches nothing, keeps
// the field, silently.
void read_bullet_settings(BulletComponent& bullet, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::bullet

#pragma once
// Reader of a hazard kind's contact-damage settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/collisiondamage/components.h"

namespace velmoran::modules::collisiondamage {

// "<prefix>.collision_damage." followed by "timeout" (into both `timer` and
// `timeout`, so a new hazard waits one full period before its first periodic
// hit), "fire_chance", the chance action ("action", "args", "chance"),
// "damage", "percent_damage", "push", "tag_mul", "tag" and "ignore_tags". A
// missing or unconvertible value, or a `tag` naming no damage kind, keeps the
// field; a tag name in `tag_mul` or `ignore_tags` that names no tag throws
// settings::SettingsError naming the key.
void read_collision_damage_settings(CollisionDamageComponent& component, const Config& config,
                                    std::string_view prefix);

}  // namespace velmoran::modules::collisiondamage

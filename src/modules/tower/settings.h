#pragma once
// The reader of a shooting tower kind's settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/tower/components.h"

namespace velmoran::modules::tower {

// "<prefix>.tower.timeout" into `timer` and again into `timeout` (so a new
// tower starts with a full reload), "<prefix>.behavior.weapon" (an item name)
// into `weapon`; a key that is missing or does not parse keeps the field.
void read_tower_settings(TowerComponent& tower, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::tower

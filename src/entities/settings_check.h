#pragma once
// Start-up check of the entity settings: values that no builder could use
// later (a shape kind other than circle or cuboid, a tag name that names no
// tag, a negative emitter period) are found before the world runs, so that the server stops at start-up
// with the offending key instead of when the first entity of the kind is made.
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/config.h"

namespace velmoran::entities {

// Runs the readers of shapes, tag lists, tag multiplier tables and emitter
// periods over every section under "entities", and each kind's own check on
// its section (factory.h: check_prefab_settings). The sections of the
// hand-built kinds (the player, vehicles, slot machines, ...) are read
// strictly: a value of the wrong type stops too, and so does a missing
// ".health.start_health" of a kind with health. The message of the first bad
// value found, naming its key, or nothing.
std::optional<std::string> check_entity_settings(const Config& config);

// Settings that are usable but almost surely a mistake, one message each,
// naming the key: a missing or non-positive "entities.item.lifetime" (every
// dropped stack would vanish at once) and a kind with health but no
// ".health.start_health" (it would die on its first tick).
std::vector<std::string> entity_settings_warnings(const Config& config);

}  // namespace velmoran::entities

#pragma once
// The reader of a map spawner's settings and the start-up check of every
// spawner kind's section.
#include <optional>
#include <string>
#include <string_view>

#include "core/argconfig/config.h"
#include "entities/kinds.h"
#include "modules/spawner/components.h"
#include "utils/expected.h"

namespace velmoran::modules::spawner {

// Whether the entities of a kind carry experience, so that a spawner gives
// them a level drawn from its level lists: the entity factory's
// entities::prefab_carries_experience, which asks the kinds' rows.
using CarriesLevels = bool (*)(entities::EntityType kind);

// The setting texts, lower-cased and compared whole; else "no match".
Expected<SpawnMode> parse_spawn_mode(std::string_view text);
Expected<SpawnPositionMode> parse_spawn_position_mode(std::string_view text);

// Reads, in this order, "<prefix>.spawner.ty" (a kind name, any case),
// ".timeout" (into both `timer` and `timeout`), ".mode", ".position_mode",
// ".radius", ".level" and ".level_chances" (lists of whole numbers that fit
// a signed 32-bit number). A missing or unreadable value, a `ty` text that names no entity
// kind, or a mode text that names no mode, keeps the preset. When the kind it
// makes carries levels, a level list with a negative entry throws a
// settings::SettingsError naming its key.
void read_spawner_mode_settings(SpawnerComponent& component, std::string_view prefix, const Config& config,
                                CarriesLevels carries_levels);

// When the kind the spawner makes has levels, throws a settings::SettingsError
// naming "<prefix>.spawner.level_chances" if no level can be drawn from the
// spawner's lists: no chances (both lists empty too), only zeros, or fewer
// levels than chances (the lists of other spawners are never used).
void check_spawner_levels(const SpawnerComponent& component, std::string_view prefix, CarriesLevels carries_levels);

// Runs the reader over the section of every spawner kind under "entities",
// starting from the kind's preset, and, when the kind it spawns has levels,
// checks that its level lists can be drawn from (the lists of other spawners
// are never used). The message of the first fault, naming its key, or
// nothing.
std::optional<std::string> check_spawner_settings(const Config& config, CarriesLevels carries_levels);

}  // namespace velmoran::modules::spawner

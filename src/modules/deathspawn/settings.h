#pragma once
// The death-spawn settings of an entity kind, under "<prefix>.deathspawn".
#include <cstdint>
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/deathspawn/components.h"

namespace velmoran::modules::deathspawn {

// The most entities of one kind an entry may create at one death.
inline constexpr std::uint64_t kMaxSpawnCount = 1000;

// "<prefix>.deathspawn.death_entity_set" replaces the entries when it reads as
// a whole. A missing key or a value of the wrong shape or type keeps them
// silently; a count outside 0 ... 1000 or a chance outside the 32-bit range
// keeps them with a warning naming the key. A table without "chance",
// "entities", "entity" or "count", or a kind name that names no kind, throws
// settings::SettingsError naming the key.
// "<prefix>.deathspawn.death_entity_set_event" becomes the event name when it
// reads as text, none otherwise.
void read_deathspawn_settings(DeathSpawnComponent& component, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::deathspawn

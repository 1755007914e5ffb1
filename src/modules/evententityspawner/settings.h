#pragma once
// The event entity spawner's settings: its period, how far from the players
// it spawns, and its groups (which kind, during which game event, how many).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "entities/kinds.h"

namespace velmoran::modules::evententityspawner {

// One entry of "eventspawners.groups".
struct EventSpawnerGroup {
  // No spawn while this many entities of the kind exist.
  std::uint64_t limit = 0;
  // Seconds the kind waits after one of its spawns.
  float timeout = 0.0f;
  // Read with the group; nothing depends on it.
  std::uint64_t count = 0;
  // The game event that must be active (its kind's name, any case).
  std::string event;
  entities::EntityType entity = entities::EntityType::Pig;
};

struct EventSpawnersConfig {
  std::vector<EventSpawnerGroup> groups;
  // Both from "eventspawners.timeout": the first pass comes after one period.
  double timer = 0.0;
  double timeout = 0.0;
  // "eventspawners.distance_to_player": a spot needs a player at least this
  // far away (the farthest one counts).
  std::int32_t distance_to_player = 0;
};

// Reads "eventspawners.timeout" (into both `timer` and `timeout`),
// "eventspawners.distance_to_player" (a signed 32-bit number) and the list
// "eventspawners.groups" (each a table with every key, or an array of the
// values in field order). A missing or unreadable value keeps its default;
// a group with a missing or unreadable key leaves the spawner without groups.
// A group's `entity` that names no entity kind throws a
// settings::SettingsError naming the key.
EventSpawnersConfig read_eventspawners_config(const Config& config);

// The start-up check of the groups: the message of a group the server cannot
// run with, or nothing.
std::optional<std::string> check_eventspawners_config(const Config& config);

}  // namespace velmoran::modules::evententityspawner

#pragma once
// The forts' settings: the global countdown, how many forts may stand, how far
// from the players and with how many players, and the fort groups.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/tiled/zones.h"

namespace velmoran::modules::forts {

// One table of "forts.groups".
struct FortGroup {
  // The map group to place, and the name its forts are counted by.
  std::string name;
  // When not empty, the group is drawn only while a game event of this kind
  // name is active.
  std::string event;
  // Most forts of this name standing at once.
  std::uint64_t limit = 0;
  // Relative chance of being drawn.
  float weight = 0.0f;
  // Seconds the server must have run before the group is drawn (a forced run
  // does not wait).
  float timeout = 0.0f;
  // The biome of the tile under the fort's spot.
  tiled::Biom biom = tiled::Biom::Summer;
};

struct FortsConfig {
  // Reload value of the global countdown, seconds.
  double timeout = 0.0;
  // Most forts standing at once; a negative value sets no limit.
  std::int32_t max_count = 0;
  // The farthest connected player must be at least this far from the drawn point.
  std::int32_t distance_to_player = 0;
  std::vector<FortGroup> groups;
  // Spawning needs strictly more connected players than this.
  std::int32_t min_players = 0;
  // Why "forts.groups" is present but gave no groups, or nothing.
  std::optional<std::string> groups_fault;
};

// Reads "forts.timeout", "forts.max_count", "forts.distance_to_player",
// "forts.groups" and "forts.min_players". A missing key, a value of the wrong
// type, a non-finite number or an integer beyond 32 bits keeps its default.
// Every field of a group but `event` is required: one table that lacks one,
// holds a value of the wrong type or names no biome leaves no groups at all,
// with the reason in `groups_fault`.
FortsConfig read_forts_config(const Config& config);

}  // namespace velmoran::modules::forts

#pragma once
// The battle royale's settings: the countdown after the arena falls, the map
// group that forms the arena and the place where it is built.
#include <string>

#include "core/argconfig/config.h"

namespace velmoran::modules::battleroyale {

struct BattleRoyaleConfig {
  // Seconds counted down for the clients once the arena's main object is gone.
  double timeout = 0.0;
  // The map group of the arena.
  std::string group;
  // The name of the Place entity (its PlaceComponent) where the arena stands.
  std::string place;
};

// Reads "battleroyale.timeout" (a finite number), "battleroyale.group" and
// "battleroyale.place" (texts); a missing or unreadable value keeps its
// default.
BattleRoyaleConfig read_battleroyale_config(const Config& config);

}  // namespace velmoran::modules::battleroyale

#pragma once
// `treasurehunt_event`: the treasure hunt (see hunt.h) while the TreasureHunt
// event runs. Every carrier hides the one kind "events.treasurehunt.spawn_type"
// names; each marker is announced on standard output as
// "Spawn treasure chest: [x, y]".
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/seasonalevents/hunt.h"

namespace velmoran::modules::seasonalevents {

class TreasureHuntEventSystem {
 public:
  static constexpr std::string_view name = "treasurehunt_event";
  static constexpr std::string_view timer_name = "TreasureHuntEventSystem";
  using Reads = HuntReads;
  using Writes = HuntWrites;

  // Reads "events.treasurehunt.*" (read_treasurehunt_config); a kind name
  // that names no kind has stopped the start-up already, so here it leaves
  // the defaults.
  explicit TreasureHuntEventSystem(const Config& config);
  TreasureHuntEventSystem(HuntSettings settings, spawner::EntityMaker make);

  void run(ecs::World& world) { hunt_.run(world); }
  const Hunt& hunt() const { return hunt_; }

 private:
  Hunt hunt_;
};

}  // namespace velmoran::modules::seasonalevents

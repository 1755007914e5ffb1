#pragma once
// `easter_event`: the easter hunt (see hunt.h) while the Easter event runs.
// A carrier's prize is drawn from "events.easter.spawn_types" (the eggs);
// each marker is announced on standard output as "Spawn easter egg: [x, y]".
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/seasonalevents/hunt.h"

namespace velmoran::modules::seasonalevents {

class EasterEventSystem {
 public:
  static constexpr std::string_view name = "easter_event";
  static constexpr std::string_view timer_name = "EasterEventSystem";
  using Reads = HuntReads;
  using Writes = HuntWrites;

  // Reads "events.easter.*" (read_easter_config); a kind name that names no
  // kind has stopped the start-up already, so here it leaves the defaults.
  explicit EasterEventSystem(const Config& config);
  EasterEventSystem(HuntSettings settings, spawner::EntityMaker make);

  void run(ecs::World& world) { hunt_.run(world); }
  const Hunt& hunt() const { return hunt_; }

 private:
  Hunt hunt_;
};

}  // namespace velmoran::modules::seasonalevents

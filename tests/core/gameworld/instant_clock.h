#pragma once
// A game-loop clock whose sleeps take no time: each tick runs at once.
#include "core/gameworld/game_loop.h"

namespace velmoran::testing {

struct InstantClock final : core::gameworld::LoopClock {
  time_point t{};
  time_point now() override { return t; }
  void sleep_until(time_point d) override { t = d; }
  void yield() override {}
};

}  // namespace velmoran::testing

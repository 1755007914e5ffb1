#pragma once
// What runs when the operator stops the server with SIGTERM or SIGINT: the
// game loop finishes its tick, runs these steps (last registered first)
// under no lock, and then ends the process by the same signal.
#include <functional>
#include <vector>

namespace velmoran::core::gameworld {

// World resource. A subsystem that holds something that must be finished
// cleanly (a store with queued writes) registers a step during its set-up.
struct TerminationSteps {
  std::vector<std::function<void()>> steps;
};

}  // namespace velmoran::core::gameworld

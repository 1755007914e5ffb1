#pragma once
// What the game loop drives: the shared world, its dispatcher, the status
// charts, the shutdown notice and the hooks through which other subsystems
// take part in a tick (script calls, table sizes, maintenance).
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "core/argconfig/server_settings.h"
#include "core/ecs/dispatcher.h"
#include "core/gameworld/charts.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/shared_world.h"
#include "core/gameworld/termination.h"
#include "core/gameworld/world_module.h"

namespace velmoran::core::gameworld {

// The queued script calls of a tick, run by the script engine (the
// composition root installs them; without them no queued call runs).
class ScriptCallHooks {
 public:
  virtual ~ScriptCallHooks() = default;
  // Under the world lock: takes the immediate calls and the timed calls due
  // at `now` (seconds of Time.total) out of the world.
  virtual void take_due_calls(ecs::World& world, double now) = 0;
  // Without the world lock: runs the calls taken, under the script engine lock.
  virtual void run_taken_calls() = 0;
};

struct GameWorld {
  Config config;
  StatusCharts charts;
  SharedWorld world;
  NetworkConfig network_config;
  ecs::Dispatcher dispatcher;
  bool multithreaded = false;
  std::chrono::system_clock::time_point start_time;
  // Held by whatever admits players; the game loop reads the receiving side.
  ShutdownNotice shutdown;
  // Raised by the signal waiter when the operator stops the server.
  TerminationRequest termination;
  std::unique_ptr<ScriptCallHooks> script_calls;
  std::vector<MemoryRecorder> memory_recorders;
  std::vector<WorldMaintainer> after_maintain;
};

}  // namespace velmoran::core::gameworld

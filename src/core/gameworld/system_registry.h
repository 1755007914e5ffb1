#pragma once
// How feature modules hand their systems to the dispatcher.
//
// Each module's module.cpp registers the systems it builds:
//
//   void register_systems(core::gameworld::SystemRegistry& registry) {
//     core::gameworld::register_system<UpdateEntityTableSystem>(registry);
//   }
//
// A system type has `name` (its dispatcher name, a row of the schedule),
// `timer_name` (the name it records its run time under, "" for none), Reads /
// Writes lists, a constructor taking `const Config&` or none, and `run`.
// `create_dispatcher` then walks the schedule in order and constructs each
// registered system in its row, so construction follows the schedule and not
// the order of the modules.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/argconfig/config.h"
#include "core/ecs/dispatcher.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"

namespace velmoran::core::gameworld {

class SystemRegistry {
 public:
  using Factory = std::function<std::unique_ptr<ecs::SystemBox>(const Config&)>;

  // Throws std::logic_error for a name the schedule does not have, a name
  // registered twice, or a timer name that differs from the schedule's.
  void add(std::string_view dispatcher_name, std::string_view timer_name, Factory factory);

  const Factory* find(std::string_view dispatcher_name) const;
  std::size_t size() const { return factories_.size(); }

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

template <ecs::System S>
void register_system(SystemRegistry& registry) {
  registry.add(S::name, S::timer_name, [](const Config& config) -> std::unique_ptr<ecs::SystemBox> {
    if constexpr (std::is_constructible_v<S, const Config&>) {
      return std::make_unique<ecs::SystemHolder<S>>(S(config));
    } else {
      return std::make_unique<ecs::SystemHolder<S>>(S());
    }
  });
}

// The end of timed_run, or of a timer a system keeps across its phases:
// records the time since `start` under the name, through the call site's
// hint. Out of line, so that each of the many copies of timed_run ends in a
// call instead of the code of a record.
void record_timed_run(ecs::World& world, std::string_view timer_name, std::chrono::steady_clock::time_point start,
                      TimingRecords::Hint& hint);

// Runs `body` between a timer started with `timer_name` and its record into
// `PerfStatistics`, which the system declares for writing.
template <class F>
void timed_run(ecs::World& world, std::string_view timer_name, F&& body) {
  // Each call site (each body's type) keeps a hint per thread: its constant
  // name finds its record without a lookup or an allocation.
  thread_local TimingRecords::Hint hint;
  const auto start = std::chrono::steady_clock::now();
  body();
  record_timed_run(world, timer_name, start, hint);
}

}  // namespace velmoran::core::gameworld

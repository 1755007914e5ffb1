#pragma once
// The world resources of the game loop: the tick clock (`Time`, `TimeStep`)
// and the measurements of each tick (`PerfStatistics`, `MemoryStatistics`,
// `Health`, `FrameDropStatistics`), with the per-system run timer.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmoran::core::gameworld {

// Seconds of the last tick and of all ticks so far.
struct Time {
  double delta = 0.0;
  double total = 0.0;
};

// The frame period and the fixed step, both 1 / `server.fps` seconds.
struct TimeStep {
  float period = 0.05f;
  float fixed_step = 0.05f;
};

inline constexpr std::int32_t kDefaultFps = 20;

struct TimingRecord {
  std::string name;
  std::uint64_t elapsed_ns = 0;
};

// Hashes a timer name given as text of any kind, so that a record is found
// by a name view without building a string.
struct TimerNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// The last run time of each system and loop phase of the current tick, by timer name.
struct PerfStatistics {
  std::unordered_map<std::string, TimingRecord, TimerNameHash, std::equal_to<>> records;
};

// Sizes of the large tables, by key; refreshed by the game loop every tick.
struct MemoryStatistics {
  std::unordered_map<std::string, std::int32_t> counts;
};

// Work time of the last ticks in whole milliseconds, oldest first.
struct Health {
  static constexpr std::size_t kCapacity = 100;
  std::deque<std::int32_t> ticks_ms;
  void push(std::int32_t ms) {
    ticks_ms.push_back(ms);
    while (ticks_ms.size() > kCapacity) ticks_ms.pop_front();
  }
};

// Ticks whose work took longer than 65 whole milliseconds.
struct FrameDropStatistics {
  std::uint64_t count = 0;
};

// The map being played: its name (`--map`) and the hash of its folder, set
// at start-up once the map folder has been hashed.
struct Map {
  std::string name;
  std::string hash;
};

inline constexpr std::int64_t kFrameDropMs = 65;
inline constexpr std::int64_t kSlowUpdateLogMs = 100;

struct SystemTimer {
  std::string name;
  std::chrono::steady_clock::time_point start;
};

SystemTimer start_system_timer(std::string_view name);
// elapsed = now - start, zero if the clock reads earlier.
TimingRecord end_system_timer(const SystemTimer& timer);
// Stores the record under its name, replacing an earlier one of the tick.
void record_system_time(PerfStatistics& perf, TimingRecord record);
// The same by name and time: a name recorded before (in this tick or an
// earlier one whose records were kept) costs no allocation.
void record_system_time(PerfStatistics& perf, std::string_view name, std::uint64_t elapsed_ns);

}  // namespace velmoran::core::gameworld

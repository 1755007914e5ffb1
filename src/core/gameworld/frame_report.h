#pragma once
// The per-tick measurements over a window of ticks, written as one debug log
// line under `kFrameReportTarget` when the window closes. Outside tools (the
// load benchmark) turn the log level of that target up to read them; with the
// target below debug the game loop keeps no samples at all.
//
// The loop announces itself with "Frame statistics every 5 s from the first
// tick" when it is entered (the end of the start-up), then writes lines of the
// form "Frame statistics " followed by one JSON object:
//   {"ticks":N,"frame_drops":D,"work_us":[w1,...],"systems_us":{"name":total,...}}
// `work_us` lists each tick's work time in whole microseconds, oldest first;
// `systems_us` sums each timer name's recorded run time over the window.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/gameworld/resources.h"

namespace velmoran::core::gameworld {

inline constexpr std::string_view kFrameReportTarget = "velmoran::core::gameworld::frames";
inline constexpr std::chrono::seconds kFrameReportWindow{5};

class FrameReport {
 public:
  // Adds one tick: its work time, whether it counted as a frame drop and the
  // run times its systems recorded.
  void add_tick(std::chrono::nanoseconds work, bool frame_drop, const PerfStatistics& perf);

  std::size_t ticks() const { return work_us_.size(); }

  // The line's JSON object for the ticks added so far; clears the window.
  std::string take_json();

 private:
  struct SystemSum {
    std::string name;
    std::uint64_t ns = 0;
    bool in_window = false;  // recorded since the window began
  };
  static constexpr std::size_t kNoSum = static_cast<std::size_t>(-1);

  // The sum of the record's name; the records are those of `records_id`.
  SystemSum& sum_of(std::uint64_t records_id, const TimingRecords::const_iterator& record);

  std::vector<std::uint32_t> work_us_;
  std::uint64_t frame_drops_ = 0;
  // Sums are kept by name for the report's life and found by the records'
  // slot, so a steady tick adds without hashing a name.
  std::vector<SystemSum> sums_;
  std::unordered_map<std::string, std::size_t> sum_by_name_;
  std::uint64_t records_id_ = 0;
  std::vector<std::size_t> sum_by_slot_;
};

}  // namespace velmoran::core::gameworld

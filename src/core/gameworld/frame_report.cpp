#include "core/gameworld/frame_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace velmoran::core::gameworld {

void FrameReport::add_tick(std::chrono::nanoseconds work, bool frame_drop, const PerfStatistics& perf) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(work).count();
  work_us_.push_back(static_cast<std::uint32_t>(std::clamp<std::int64_t>(us, 0, UINT32_MAX)));
  if (frame_drop) ++frame_drops_;
  for (auto it = perf.records.begin(); it != perf.records.end(); ++it) {
    SystemSum& sum = sum_of(perf.records.id(), it);
    sum.ns += it.elapsed_ns();
    sum.in_window = true;
  }
}

FrameReport::SystemSum& FrameReport::sum_of(std::uint64_t records_id, const TimingRecords::const_iterator& record) {
  const std::size_t slot = record.slot();
  if (records_id != records_id_) {
    records_id_ = records_id;
    sum_by_slot_.clear();
  }
  if (slot >= sum_by_slot_.size()) sum_by_slot_.resize(slot + 1, kNoSum);
  std::size_t& at = sum_by_slot_[slot];
  if (at == kNoSum) {
    const std::string& name = record->first;
    const auto [it, added] = sum_by_name_.try_emplace(name, sums_.size());
    if (added) sums_.push_back(SystemSum{name});
    at = it->second;
  }
  return sums_[at];
}

std::string FrameReport::take_json() {
  std::string out;
  auto sink = std::back_inserter(out);
  fmt::format_to(sink, "{{\"ticks\":{},\"frame_drops\":{},\"work_us\":[{}],\"systems_us\":{{", work_us_.size(),
                 frame_drops_, fmt::join(work_us_, ","));
  // Sorted so that equal windows read alike.
  std::vector<std::pair<std::string_view, std::uint64_t>> systems;
  for (SystemSum& sum : sums_) {
    if (sum.in_window) systems.emplace_back(sum.name, sum.ns);
    sum.ns = 0;
    sum.in_window = false;
  }
  std::sort(systems.begin(), systems.end());
  bool first = true;
  for (const auto& [name, ns] : systems) {
    out += first ? "\"" : ",\"";
    for (char c : name) {
      if (c == '"' || c == '\\') out += '\\';
      if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    fmt::format_to(sink, "\":{}", ns / 1000);
    first = false;
  }
  out += "}}";
  work_us_.clear();
  frame_drops_ = 0;
  return out;
}

}  // namespace velmoran::core::gameworld

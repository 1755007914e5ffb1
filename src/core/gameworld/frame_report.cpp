#include "core/gameworld/frame_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace velmoran::core::gameworld {

void FrameReport::add_tick(std::chrono::nanoseconds work, bool frame_drop, const PerfStatistics& perf) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(work).count();
  work_us_.push_back(static_cast<std::uint32_t>(std::clamp<std::int64_t>(us, 0, UINT32_MAX)));
  if (frame_drop) ++frame_drops_;
  for (const auto& [name, record] : perf.records) systems_ns_[name] += record.elapsed_ns;
}

std::string FrameReport::take_json() {
  std::string out;
  auto sink = std::back_inserter(out);
  fmt::format_to(sink, "{{\"ticks\":{},\"frame_drops\":{},\"work_us\":[{}],\"systems_us\":{{", work_us_.size(),
                 frame_drops_, fmt::join(work_us_, ","));
  // Sorted so that equal windows read alike.
  std::vector<std::pair<std::string_view, std::uint64_t>> systems(systems_ns_.begin(), systems_ns_.end());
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
  systems_ns_.clear();
  return out;
}

}  // namespace velmoran::core::gameworld

#include "charter/charter.h"

#include <fmt/format.h>

#include <algorithm>

#include "utils/json_text.h"

namespace velmoran::charter {
namespace {

std::chrono::system_clock::time_point read_clock(const Charter& chart) {
  return chart.clock ? chart.clock() : std::chrono::system_clock::now();
}

void append_frame(std::string& out, const ChartCounters& data,
                  std::uint64_t timestamp) {
  out += "{\"frame\":{\"data\":{";
  bool first = true;
  for (const auto& [key, value] : data) {
    if (!first) out.push_back(',');
    first = false;
    json_text::append_string(out, key);
    out.push_back(':');
    out += fmt::format("{}", value);
  }
  out += "}},\"timestamp\":";
  out += fmt::format("{}", timestamp);
  out.push_back('}');
}

std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

}  // namespace

std::uint64_t unix_seconds(std::chrono::system_clock::time_point t) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

ChartHandle charter_new(std::chrono::nanoseconds interval, std::size_t max_frames, WallClock clock) {
  auto handle = std::make_shared<LockedCharter>();
  handle->chart.interval = interval;
  handle->chart.max_frames = max_frames;
  handle->chart.clock = std::move(clock);
  handle->chart.last_roll = read_clock(handle->chart);
  return handle;
}

namespace {

// charter_add on a chart whose lock the caller holds; the counter it added to.
std::int64_t& add_locked(Charter& chart, std::string_view key, std::int64_t n) {
  auto& current = chart.current;
  if (const auto it = current.find(key); it != current.end()) {
    it->second = wrapping_add(it->second, n);
    return it->second;
  }
  const std::size_t keys = current.size() - (current.contains(kOverflowKey) ? 1 : 0);
  const std::string_view name = keys >= chart.max_keys ? kOverflowKey : key;
  auto& slot = current[std::string(name)];
  slot = wrapping_add(slot, n);
  return slot;
}

std::int64_t& set_locked(Charter& chart, std::string_view key, std::int64_t value) {
  auto& current = chart.current;
  if (const auto it = current.find(key); it != current.end()) {
    it->second = value;
    return it->second;
  }
  return current.emplace(std::string(key), value).first->second;
}

}  // namespace

void charter_add(const ChartHandle& chart, std::string_view key, std::int64_t n) {
  std::lock_guard lock(chart->mutex);
  add_locked(chart->chart, key, n);
}

void charter_set(const ChartHandle& chart, std::string_view key, std::int64_t value) {
  std::lock_guard lock(chart->mutex);
  set_locked(chart->chart, key, value);
}

// Counters of the open frame are nodes of its map, which stay where they are
// while the frame is open; a roll moves the frame away and bumps the serial.
std::int64_t* ChartWriter::known(const Charter& chart, std::size_t slot) {
  if (chart_ != &chart || frame_ != chart.frame_serial) {
    chart_ = &chart;
    frame_ = chart.frame_serial;
    std::fill(slots_.begin(), slots_.end(), nullptr);
    // A new frame sums from nothing: what the last one left under a unit is dropped.
    std::fill(rests_.begin(), rests_.end(), 0);
  }
  return slot < slots_.size() ? slots_[slot] : nullptr;
}

void ChartWriter::remember(std::size_t slot, std::int64_t* counter) {
  if (slot >= slots_.size()) slots_.resize(slot + 1, nullptr);
  slots_[slot] = counter;
}

std::int64_t ChartWriter::whole_counts(std::size_t slot, std::int64_t n) {
  if (unit_ == 1) return n;
  if (slot >= rests_.size()) rests_.resize(slot + 1, 0);
  std::int64_t& rest = rests_[slot];
  // The usual case, an amount that completes no count, costs no division.
  if (n >= 0 && n < unit_ - rest) {
    rest += n;
    return 0;
  }
  std::int64_t whole = n / unit_;
  rest += n % unit_;  // now in (-unit, 2 unit)
  if (rest >= unit_) {
    rest -= unit_;
    ++whole;
  } else if (rest < 0) {
    rest += unit_;
    --whole;
  }
  return whole;
}

bool ChartWriter::add_known(Charter& chart, std::size_t slot, std::int64_t n) {
  std::int64_t* counter = known(chart, slot);
  if (counter == nullptr) return false;
  // Most counters gain nothing in a tick (a system's time completes a whole
  // millisecond only now and then): their nodes, spread over the heap, are
  // then left alone.
  if (const std::int64_t whole = whole_counts(slot, n); whole != 0) *counter = wrapping_add(*counter, whole);
  return true;
}

void ChartWriter::add(Charter& chart, std::size_t slot, std::string_view key, std::int64_t n) {
  if (add_known(chart, slot, n)) return;
  const std::int64_t whole = whole_counts(slot, n);
  remember(slot, &add_locked(chart, key, whole));
}

void ChartWriter::set(Charter& chart, std::size_t slot, std::string_view key, std::int64_t value) {
  if (slot < rests_.size()) rests_[slot] = 0;
  if (std::int64_t* counter = known(chart, slot)) {
    *counter = value;
    return;
  }
  remember(slot, &set_locked(chart, key, value));
}

void charter_tick(const ChartHandle& chart) {
  std::lock_guard lock(chart->mutex);
  charter_roll(chart->chart);
}

void charter_roll(Charter& chart) {
  const auto now = read_clock(chart);
  if (now < chart.last_roll) {
    // The wall clock was set back: the elapsed time can't be measured, so the
    // open frame keeps its counters and its interval starts again from now.
    chart.last_roll = now;
    return;
  }
  if (now - chart.last_roll < chart.interval) return;
  ChartFrame closed;
  closed.frame.data = std::move(chart.current);
  closed.timestamp = unix_seconds(read_clock(chart));
  chart.frames.push_back(std::move(closed));
  chart.current.clear();
  ++chart.frame_serial;
  chart.last_roll = read_clock(chart);
  while (chart.frames.size() > chart.max_frames) chart.frames.pop_front();
}

std::string charter_snapshot(const ChartHandle& chart) {
  std::lock_guard lock(chart->mutex);
  const Charter& c = chart->chart;
  std::string out;
  out.push_back('[');
  for (const auto& frame : c.frames) {
    append_frame(out, frame.frame.data, frame.timestamp);
    out.push_back(',');
  }
  append_frame(out, c.current, unix_seconds(read_clock(c)));
  out.push_back(']');
  return out;
}

}  // namespace velmoran::charter

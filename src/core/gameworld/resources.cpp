#include "core/gameworld/resources.h"

#include <atomic>
#include <stdexcept>
#include <utility>

namespace velmoran::core::gameworld {
namespace {

std::uint64_t elapsed_since(std::chrono::steady_clock::time_point start) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  return ns > 0 ? static_cast<std::uint64_t>(ns) : 0;
}

std::uint64_t next_records_id() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

}  // namespace

TimingRecords::TimingRecords() : id_(next_records_id()) {}

TimingRecords::TimingRecords(TimingRecords&& other) noexcept { *this = std::move(other); }

TimingRecords& TimingRecords::operator=(TimingRecords&& other) noexcept {
  if (this == &other) return *this;
  recent_ = std::exchange(other.recent_, {});
  times_ = std::exchange(other.times_, {});
  entries_ = std::exchange(other.entries_, {});
  by_name_ = std::exchange(other.by_name_, {});
  tick_ = other.tick_;
  live_ = std::exchange(other.live_, 0);
  // The hints that named the moved slots follow them here.
  id_ = std::exchange(other.id_, next_records_id());
  return *this;
}

std::size_t TimingRecords::lookup(std::string_view name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? times_.size() : it->second;
}

TimingRecords::const_iterator TimingRecords::find(std::string_view name) const {
  const std::size_t slot = lookup(name);
  if (slot == times_.size() || times_[slot].tick != tick_) return end();
  return {this, slot};
}

const TimingRecord& TimingRecords::at(std::string_view name) const {
  const auto it = find(name);
  if (it == end()) throw std::out_of_range("no timing record of this tick under that name");
  return it->second;
}

const TimingRecords::value_type& TimingRecords::kv_at(std::size_t slot) const {
  value_type& kv = entries_[slot]->kv;
  kv.second.elapsed_ns = times_[slot].elapsed_ns;
  return kv;
}

void TimingRecords::record(std::size_t slot, std::uint64_t elapsed_ns) {
  Time& t = times_[slot];
  if (t.tick != tick_) {
    t.tick = tick_;
    ++live_;
  }
  t.elapsed_ns = elapsed_ns;
}

std::size_t TimingRecords::slot_of(std::string_view name) {
  Recent& recent = recent_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % kRecent];
  if (recent.name == name.data() && recent.size == name.size() && entries_[recent.slot]->kv.first == name) {
    return recent.slot;
  }
  std::size_t slot = lookup(name);
  if (slot == times_.size()) {
    entries_.push_back(std::make_unique<Entry>(Entry{{std::string(name), TimingRecord{std::string(name), 0}}}));
    times_.push_back(Time{});
    by_name_.emplace(std::string_view(entries_.back()->kv.first), slot);
  }
  recent = Recent{name.data(), name.size(), slot};
  return slot;
}

void TimingRecords::put(std::string_view name, std::uint64_t elapsed_ns) { record(slot_of(name), elapsed_ns); }

void TimingRecords::put(std::string_view name, std::uint64_t elapsed_ns, Hint& hint) {
  if (hint.records != id_ || hint.name != name.data() || hint.size != name.size()) {
    hint = Hint{id_, name.data(), name.size(), slot_of(name)};
  }
  record(hint.slot, elapsed_ns);
}

void TimingRecords::clear() {
  ++tick_;
  live_ = 0;
}

SystemTimer start_system_timer(std::string_view name) { return SystemTimer{name, std::chrono::steady_clock::now()}; }

TimingRecord end_system_timer(const SystemTimer& timer) {
  return TimingRecord{std::string(timer.name), elapsed_since(timer.start)};
}

void record_system_time(PerfStatistics& perf, const SystemTimer& timer) {
  perf.records.put(timer.name, elapsed_since(timer.start));
}

void record_system_time(PerfStatistics& perf, TimingRecord record) {
  perf.records.put(record.name, record.elapsed_ns);
}

void record_system_time(PerfStatistics& perf, std::string_view name, std::uint64_t elapsed_ns) {
  perf.records.put(name, elapsed_ns);
}

}  // namespace velmoran::core::gameworld

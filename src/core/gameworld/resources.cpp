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
  entries_ = std::exchange(other.entries_, {});
  by_name_ = std::exchange(other.by_name_, {});
  tick_ = other.tick_;
  live_ = std::exchange(other.live_, 0);
  // The hints that named the moved entries follow them here.
  id_ = std::exchange(other.id_, next_records_id());
  return *this;
}

TimingRecords::Entry* TimingRecords::lookup(std::string_view name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : entries_[it->second].get();
}

const TimingRecords::Entry* TimingRecords::find_current(std::string_view name) const {
  const Entry* e = lookup(name);
  return e != nullptr && e->tick == tick_ ? e : nullptr;
}

TimingRecords::const_iterator TimingRecords::find(std::string_view name) const {
  const auto it = by_name_.find(name);
  if (it == by_name_.end() || entries_[it->second]->tick != tick_) return end();
  return {this, it->second};
}

const TimingRecord& TimingRecords::at(std::string_view name) const {
  const Entry* e = find_current(name);
  if (e == nullptr) throw std::out_of_range("no timing record of this tick under that name");
  return e->kv.second;
}

void TimingRecords::record(Entry& e, std::uint64_t elapsed_ns) {
  if (e.tick != tick_) {
    e.tick = tick_;
    ++live_;
  }
  e.kv.second.elapsed_ns = elapsed_ns;
}

TimingRecords::Entry& TimingRecords::entry(std::string_view name) {
  if (Entry* e = lookup(name)) return *e;
  entries_.push_back(std::make_unique<Entry>(Entry{{std::string(name), TimingRecord{std::string(name), 0}}, 0}));
  by_name_.emplace(std::string_view(entries_.back()->kv.first), entries_.size() - 1);
  return *entries_.back();
}

void TimingRecords::put(std::string_view name, std::uint64_t elapsed_ns) { record(entry(name), elapsed_ns); }

void TimingRecords::put(std::string_view name, std::uint64_t elapsed_ns, Hint& hint) {
  if (hint.records != id_ || hint.name != name.data() || hint.size != name.size()) {
    hint = Hint{id_, name.data(), name.size(), &entry(name)};
  }
  record(*hint.entry, elapsed_ns);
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

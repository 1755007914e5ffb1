#include "core/gameworld/resources.h"

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace velmoran::core::gameworld {
namespace {

std::uint64_t elapsed_since(std::chrono::steady_clock::time_point start) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  return ns > 0 ? static_cast<std::uint64_t>(ns) : 0;
}

}  // namespace

namespace {
std::uint64_t next_records_id() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}
}  // namespace

TimingRecords::TimingRecords() : id_(next_records_id()) {}

TimingRecords::TimingRecords(TimingRecords&& other) noexcept
    : entries_(std::move(other.entries_)),
      by_name_(std::move(other.by_name_)),
      by_address_(std::move(other.by_address_)),
      tick_(other.tick_),
      live_(other.live_),
      id_(other.id_) {
  other.entries_.clear();
  other.by_name_.clear();
  other.by_address_.clear();
  other.live_ = 0;
  other.id_ = next_records_id();
}

TimingRecords& TimingRecords::operator=(TimingRecords&& other) noexcept {
  if (this == &other) return *this;
  entries_ = std::move(other.entries_);
  by_name_ = std::move(other.by_name_);
  by_address_ = std::move(other.by_address_);
  tick_ = other.tick_;
  live_ = other.live_;
  id_ = other.id_;
  other.entries_.clear();
  other.by_name_.clear();
  other.by_address_.clear();
  other.live_ = 0;
  other.id_ = next_records_id();
  return *this;
}

const TimingRecords::Entry* TimingRecords::find_current(std::string_view name) const {
  const Entry* e = const_cast<TimingRecords*>(this)->lookup(name);
  return e != nullptr && e->tick == tick_ ? e : nullptr;
}

TimingRecords::Entry* TimingRecords::by_address(std::string_view name) {
  const auto it = by_address_.find(name.data());
  if (it == by_address_.end()) return nullptr;
  Entry& e = *entries_[it->second];
  const std::string& known = e.kv.first;
  const bool same = known.size() == name.size() && std::memcmp(known.data(), name.data(), name.size()) == 0;
  return same ? &e : nullptr;
}

TimingRecords::Entry* TimingRecords::lookup(std::string_view name) {
  if (Entry* e = by_address(name)) return e;
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : entries_[it->second].get();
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

void TimingRecords::put(std::string_view name, std::uint64_t elapsed_ns) {
  Entry* e = by_address(name);
  if (e == nullptr) {
    std::size_t index;
    if (const auto it = by_name_.find(name); it != by_name_.end()) {
      index = it->second;
    } else {
      index = entries_.size();
      entries_.push_back(std::make_unique<Entry>(Entry{{std::string(name), TimingRecord{std::string(name), 0}}, 0}));
      by_name_.emplace(std::string_view(entries_.back()->kv.first), index);
    }
    e = entries_[index].get();
    // Remembered for the next time; a name given as a passing copy leaves
    // an address that later matches nothing, so there is a bound.
    if (by_address_.size() < 4 * entries_.size()) by_address_.insert_or_assign(name.data(), index);
  }
  if (e->tick != tick_) {
    e->tick = tick_;
    ++live_;
  }
  e->kv.second.elapsed_ns = elapsed_ns;
}

void TimingRecords::put(std::string_view name, std::uint64_t elapsed_ns, Hint& hint) {
  if (hint.records == id_ && hint.name == name.data() && hint.size == name.size()) {
    Entry& e = *hint.entry;
    if (e.tick != tick_) {
      e.tick = tick_;
      ++live_;
    }
    e.kv.second.elapsed_ns = elapsed_ns;
    return;
  }
  put(name, elapsed_ns);
  hint = Hint{id_, name.data(), name.size(), lookup(name)};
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

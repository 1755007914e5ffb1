#pragma once
// Event channels: one writer, many readers, each reader with its own cursor.
//
// A reader sees every event written after it was registered, in write order,
// exactly once. Events are kept in one growing buffer; before the buffer would
// grow, the prefix that every registered reader has already read is dropped,
// so a channel whose readers keep up stays at the size of one tick's events.
// A channel with no registered reader stores nothing at all.
//
// Threads: writes need exclusive access to the channel (a system that writes
// it declares write access). Reads through distinct readers may run at the
// same time (systems that only read declare read access), and so may
// has_unread(); one reader must not be used from two threads at once.
// Registering and unregistering readers needs exclusive access (done in a
// system's setup).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace velmoran::ecs {

// A reader's handle on one channel. Only meaningful for the channel that made it.
struct ReaderId {
  std::uint32_t slot = std::numeric_limits<std::uint32_t>::max();
  bool valid() const { return slot != std::numeric_limits<std::uint32_t>::max(); }
};

template <class E>
class EventChannel {
 public:
  using Event = E;

  // A new reader that starts at the current end: it will see only events
  // written from now on.
  ReaderId register_reader() {
    ++readers_;
    for (std::uint32_t s = 0; s < cursors_.size(); ++s) {
      if (cursors_[s] == kUnused) {
        cursors_[s] = end_seq();
        return ReaderId{s};
      }
    }
    cursors_.push_back(end_seq());
    return ReaderId{std::uint32_t(cursors_.size() - 1)};
  }

  // Forgets a reader so that it no longer holds events back.
  void unregister_reader(ReaderId& reader) {
    if (reader.valid() && reader.slot < cursors_.size() && cursors_[reader.slot] != kUnused) {
      cursors_[reader.slot] = kUnused;
      if (--readers_ == 0) {
        base_ += events_.size();
        events_.clear();
      } else {
        trim();
      }
    }
    reader = ReaderId{};
  }

  bool has_readers() const { return readers_ != 0; }

  void write(const E& event) {
    if (readers_ == 0) return;
    make_room();
    events_.push_back(event);
  }
  void write(E&& event) {
    if (readers_ == 0) return;
    make_room();
    events_.push_back(std::move(event));
  }
  template <class It>
  void write_all(It first, It last) {
    for (; first != last; ++first) write(*first);
  }

  // The events the reader has not seen yet, oldest first; the reader's cursor
  // moves to the end. The span stays valid until the next write to the channel.
  std::span<const E> read(ReaderId reader) const {
    const std::atomic_ref<std::uint64_t> cursor(cursors_[reader.slot]);
    const std::size_t from = std::size_t(cursor.load(std::memory_order_relaxed) - base_);
    cursor.store(end_seq(), std::memory_order_relaxed);
    return std::span<const E>(events_.data() + from, events_.size() - from);
  }

  // How many events the reader would get from read().
  std::size_t pending(ReaderId reader) const {
    const std::atomic_ref<std::uint64_t> cursor(cursors_[reader.slot]);
    return std::size_t(end_seq() - cursor.load(std::memory_order_relaxed));
  }

  // Events currently held (read by some reader but not all, or not read yet).
  std::size_t stored() const { return events_.size(); }

  // Whether some reader has an event it has not read. Safe beside reads
  // through other readers (each moves only its own cursor, which is read and
  // written as an atomic); not beside a write.
  bool has_unread() const {
    if (events_.empty()) return false;
    const std::uint64_t end = end_seq();
    for (std::uint64_t& c : cursors_) {
      const std::uint64_t at = std::atomic_ref<std::uint64_t>(c).load(std::memory_order_relaxed);
      if (at != kUnused && at < end) return true;
    }
    return false;
  }

  // Drops every event that all readers have read. Writes do this on their own
  // before the buffer grows; the world calls it at maintenance.
  void trim() {
    if (events_.empty()) return;
    std::uint64_t lowest = end_seq();
    for (std::uint64_t c : cursors_)
      if (c != kUnused && c < lowest) lowest = c;
    const std::size_t drop = std::size_t(lowest - base_);
    if (drop == 0) return;
    events_.erase(events_.begin(), events_.begin() + std::ptrdiff_t(drop));
    base_ = lowest;
  }

 private:
  static constexpr std::uint64_t kUnused = std::numeric_limits<std::uint64_t>::max();

  std::uint64_t end_seq() const { return base_ + events_.size(); }

  void make_room() {
    if (events_.size() == events_.capacity() && !events_.empty()) trim();
  }

  std::vector<E> events_;
  std::uint64_t base_ = 0;  // sequence number of events_[0]
  std::uint32_t readers_ = 0;
  mutable std::vector<std::uint64_t> cursors_;
};

}  // namespace velmoran::ecs

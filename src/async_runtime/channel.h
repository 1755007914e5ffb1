#pragma once
// Unbounded multi-producer, single-consumer channels: the hand-over points
// between the web server's connection tasks and the game loop, which must
// never wait for each other.
//
// - `Sender` is copyable; the channel is closed for the receiver once every
//   sender is gone and every queued item has been taken.
// - `Receiver` is the single, move-only receiving end. Dropping it makes every
//   later `send` fail, handing the item back.
// - `try_recv` never waits and tells "nothing yet" from "closed".
// - `Receiver::wait_ready` registers a one-shot wake-up for a receiver that
//   waits asynchronously (see channel_asio.h for the Boost.Asio form);
//   `Sender::send_deferring_wake` hands it to the sender to call later, so
//   that one sender feeding many receivers wakes them all in one go.
// - `Receiver::give_back` returns a few items the receiver is done with, for
//   `Sender::take_spare` to reuse their storage (buffers) rather than
//   allocate anew for every item.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace velmoran::async {

enum class RecvStatus { Item, Empty, Closed };

template <class T>
struct RecvResult {
  RecvStatus status = RecvStatus::Empty;
  std::optional<T> item;  // set when status is Item

  bool has_item() const { return status == RecvStatus::Item; }
};

namespace detail {

// First in, first out, in a ring that keeps its room: a channel that carries
// a few items a tick reuses the same slots instead of allocating and freeing
// blocks as a deque does whenever its ends cross one. It grows (doubling)
// when full and never shrinks.
template <class T>
class RingQueue {
 public:
  // Not copied or moved: its counts would go with it; `swap` hands it over.
  RingQueue() = default;
  RingQueue(const RingQueue&) = delete;
  RingQueue& operator=(const RingQueue&) = delete;

  bool empty() const { return count_ == 0; }
  T& front() { return *slots_[head_]; }
  void push_back(T item) {
    if (count_ == slots_.size()) grow();
    slots_[(head_ + count_) % slots_.size()].emplace(std::move(item));
    ++count_;
  }
  void pop_front() {
    slots_[head_].reset();
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }
  void swap(RingQueue& other) noexcept {
    slots_.swap(other.slots_);
    std::swap(head_, other.head_);
    std::swap(count_, other.count_);
  }

 private:
  void grow() {
    std::vector<std::optional<T>> bigger(slots_.empty() ? 4 : 2 * slots_.size());
    for (std::size_t i = 0; i < count_; ++i) bigger[i].emplace(std::move(*slots_[(head_ + i) % slots_.size()]));
    slots_.swap(bigger);
    head_ = 0;
  }

  std::vector<std::optional<T>> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

template <class T>
struct ChannelCore {
  // Items given back wait here for reuse; more are dropped.
  static constexpr std::size_t kMaxSpares = 4;

  std::mutex mutex;
  RingQueue<T> items;
  std::vector<T> spares;
  std::size_t senders = 0;
  bool receiver_alive = true;
  std::function<void()> waker;  // one-shot; called outside the lock

  void wake(std::unique_lock<std::mutex>& lock) {
    std::function<void()> w = std::move(waker);
    waker = nullptr;
    lock.unlock();
    if (w) w();
  }
};

}  // namespace detail

// The given-back items of a channel alone: takes them as `Sender::take_spare`
// does without being a sender (the channel closes as if it were not there).
template <class T>
class SpareSource {
 public:
  SpareSource() = default;
  explicit SpareSource(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}

  std::optional<T> take() const {
    if (!core_) return std::nullopt;
    std::lock_guard lock(core_->mutex);
    if (core_->spares.empty()) return std::nullopt;
    std::optional<T> spare(std::move(core_->spares.back()));
    core_->spares.pop_back();
    return spare;
  }

 private:
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
  Sender(const Sender& other) : core_(other.core_) { attach(); }
  Sender(Sender&& other) noexcept : core_(std::move(other.core_)) {}
  Sender& operator=(const Sender& other) {
    if (this != &other) {
      Sender copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      release();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~Sender() { release(); }

  // Queues the item without waiting. When the receiver is gone the item is
  // handed back as the error value.
  std::optional<T> send(T item) const {
    if (!core_) return std::optional<T>(std::move(item));
    std::unique_lock lock(core_->mutex);
    if (!core_->receiver_alive) return std::optional<T>(std::move(item));
    core_->items.push_back(std::move(item));
    core_->wake(lock);
    return std::nullopt;
  }

  // Queues the item as `send` does, but moves the receiver's stored wake-up,
  // if any, to the end of `wakes` instead of calling it: the caller must call
  // it (any thread) once it has sent what it means to. Later sends find no
  // wake-up to call until the receiver waits again, which it does only
  // after it has found the queue empty.
  std::optional<T> send_deferring_wake(T item, std::vector<std::function<void()>>& wakes) const {
    if (!core_) return std::optional<T>(std::move(item));
    std::lock_guard lock(core_->mutex);
    if (!core_->receiver_alive) return std::optional<T>(std::move(item));
    core_->items.push_back(std::move(item));
    if (core_->waker) {
      wakes.push_back(std::move(core_->waker));
      core_->waker = nullptr;
    }
    return std::nullopt;
  }

  // An item the receiver gave back, if any, to be refilled and sent.
  std::optional<T> take_spare() const { return SpareSource<T>(core_).take(); }
  // Where the given-back items can be taken from without a sender.
  SpareSource<T> spare_source() const { return SpareSource<T>(core_); }

  // True while a receiver can still take what is sent.
  bool receiver_alive() const {
    if (!core_) return false;
    std::lock_guard lock(core_->mutex);
    return core_->receiver_alive;
  }

  bool valid() const { return core_ != nullptr; }

  // Drops this sending end now.
  void reset() { release(); }

 private:
  void attach() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
  void release() {
    if (!core_) return;
    std::unique_lock lock(core_->mutex);
    const bool last = --core_->senders == 0;
    auto core = std::move(core_);
    if (last) {
      core->wake(lock);
    }
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& other) noexcept : core_(std::move(other.core_)) {}
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      release();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~Receiver() { release(); }

  // The oldest queued item; Empty while senders remain; Closed once every
  // sender is gone and the queue is drained.
  RecvResult<T> try_recv() {
    RecvResult<T> result;
    if (!core_) {
      result.status = RecvStatus::Closed;
      return result;
    }
    std::lock_guard lock(core_->mutex);
    if (!core_->items.empty()) {
      result.status = RecvStatus::Item;
      result.item.emplace(std::move(core_->items.front()));
      core_->items.pop_front();
    } else {
      result.status = core_->senders == 0 ? RecvStatus::Closed : RecvStatus::Empty;
    }
    return result;
  }

  // True when try_recv would not answer Empty. Otherwise stores `waker`,
  // replacing an earlier one, to be called once (on the sending thread) when
  // an item arrives or the last sender goes, and returns false. The waker
  // becomes a std::function only when it is stored: a receiver that finds
  // items waiting builds (and allocates) nothing.
  template <class F>
  bool wait_ready(F&& waker) {
    if (!core_) return true;
    std::lock_guard lock(core_->mutex);
    if (!core_->items.empty() || core_->senders == 0) return true;
    core_->waker = std::forward<F>(waker);
    return false;
  }

  // Hands an item taken from the channel back for the senders to reuse
  // (take_spare); dropped when enough are waiting already.
  void give_back(T item) {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    if (core_->receiver_alive && core_->spares.size() < detail::ChannelCore<T>::kMaxSpares) {
      core_->spares.push_back(std::move(item));
    }
  }

  // Forgets a stored waker (the waiting side gave up).
  void cancel_wait() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->waker = nullptr;
  }

  bool valid() const { return core_ != nullptr; }

  // Drops the receiving end now: later sends fail; queued items are dropped.
  void reset() { release(); }

 private:
  void release() {
    if (!core_) return;
    detail::RingQueue<T> dropped;
    std::vector<T> spares;
    std::function<void()> waker;
    {
      std::lock_guard lock(core_->mutex);
      core_->receiver_alive = false;
      dropped.swap(core_->items);
      spares.swap(core_->spares);
      waker = std::move(core_->waker);
      core_->waker = nullptr;
    }
    core_.reset();
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
struct Channel {
  Sender<T> sender;
  Receiver<T> receiver;
};

template <class T>
Channel<T> unbounded_channel() {
  auto core = std::make_shared<detail::ChannelCore<T>>();
  core->senders = 1;
  return Channel<T>{Sender<T>(core), Receiver<T>(core)};
}

}  // namespace velmoran::async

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
//   waits asynchronously (see channel_asio.h for the Boost.Asio form).
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace velmoran::async {

enum class RecvStatus { Item, Empty, Closed };

template <class T>
struct RecvResult {
  RecvStatus status = RecvStatus::Empty;
  std::optional<T> item;  // set when status is Item

  bool has_item() const { return status == RecvStatus::Item; }
};

namespace detail {

template <class T>
struct ChannelCore {
  std::mutex mutex;
  std::deque<T> items;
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
  // an item arrives or the last sender goes, and returns false.
  bool wait_ready(std::function<void()> waker) {
    if (!core_) return true;
    std::lock_guard lock(core_->mutex);
    if (!core_->items.empty() || core_->senders == 0) return true;
    core_->waker = std::move(waker);
    return false;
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
    std::deque<T> dropped;
    std::function<void()> waker;
    {
      std::lock_guard lock(core_->mutex);
      core_->receiver_alive = false;
      dropped.swap(core_->items);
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

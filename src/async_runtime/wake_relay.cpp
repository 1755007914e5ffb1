#include "async_runtime/wake_relay.h"

#include <boost/asio/post.hpp>

#include <atomic>
#include <cstddef>
#include <exception>
#include <iterator>
#include <mutex>
#include <utility>

#include "async_runtime/runtime_asio.h"

namespace velmoran::async {

namespace detail {

struct WakeRelayState {
  std::mutex mutex;
  // Handed over and not yet taken by the task (under `mutex`).
  std::vector<std::function<void()>> pending;
  // A task is queued or running (under `mutex`).
  bool posted = false;
  // The round the task is running; only the task touches it.
  std::vector<std::function<void()>> running;
  // The storage of the queued task's operation: the I/O context frees it
  // before it runs the task, so the next post finds it free.
  alignas(std::max_align_t) unsigned char slot[128];
  std::atomic<bool> slot_used{false};
};

}  // namespace detail

namespace {

using detail::WakeRelayState;

// Hands out the relay's one slot, or the heap when the slot is taken or too
// small (not expected: at most one operation of the relay lives at a time).
template <class T>
class SlotAllocator {
 public:
  using value_type = T;

  explicit SlotAllocator(WakeRelayState* state) noexcept : state_(state) {}
  template <class U>
  SlotAllocator(const SlotAllocator<U>& other) noexcept : state_(other.state()) {}

  T* allocate(std::size_t n) {
    if (sizeof(T) * n <= sizeof(state_->slot) && alignof(T) <= alignof(std::max_align_t) &&
        !state_->slot_used.exchange(true, std::memory_order_acquire)) {
      return reinterpret_cast<T*>(state_->slot);
    }
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (reinterpret_cast<unsigned char*>(p) == state_->slot) {
      state_->slot_used.store(false, std::memory_order_release);
      return;
    }
    std::allocator<T>().deallocate(p, n);
  }

  WakeRelayState* state() const noexcept { return state_; }

  template <class U>
  bool operator==(const SlotAllocator<U>& other) const noexcept {
    return state_ == other.state();
  }

 private:
  WakeRelayState* state_;
};

// Runs rounds of handed-over wake-ups until none is left. Its allocator is
// what the I/O context allocates the queued operation with.
struct Task {
  std::shared_ptr<WakeRelayState> state;

  using allocator_type = SlotAllocator<void>;
  allocator_type get_allocator() const noexcept { return allocator_type(state.get()); }

  // A wake-up that throws does not keep the others from running (each
  // wakes a receiver that would otherwise wait for good), nor the relay from
  // posting again; the first exception is rethrown to the runtime once
  // every round has run.
  void operator()() const {
    WakeRelayState& s = *state;
    std::exception_ptr failure;
    for (;;) {
      {
        std::lock_guard lock(s.mutex);
        if (s.pending.empty()) {
          s.posted = false;
          break;
        }
        s.running.swap(s.pending);
      }
      for (const auto& wake : s.running) {
        try {
          wake();
        } catch (...) {
          if (!failure) failure = std::current_exception();
        }
      }
      s.running.clear();
    }
    if (failure) std::rethrow_exception(failure);
  }
};

}  // namespace

WakeRelay::WakeRelay(RuntimeHandle runtime)
    : runtime_(std::move(runtime)), state_(std::make_shared<WakeRelayState>()) {}

void WakeRelay::run(std::vector<std::function<void()>>& wakes) {
  if (wakes.empty()) return;
  bool post = false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->pending.empty()) {
      state_->pending.swap(wakes);
    } else {
      state_->pending.insert(state_->pending.end(), std::make_move_iterator(wakes.begin()),
                             std::make_move_iterator(wakes.end()));
      wakes.clear();
    }
    post = !state_->posted;
    state_->posted = true;
  }
  if (post) boost::asio::post(io_context(runtime_), Task{state_});
}

}  // namespace velmoran::async

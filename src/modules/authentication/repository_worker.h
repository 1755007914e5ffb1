#pragma once
// The repository worker: one named thread that owns the local store client
// and carries out the game's repository requests one at a time, in the order
// they were sent. Game systems post requests without waiting and read the
// answers from a channel that the game side drains once per tick.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "async_runtime/channel.h"
#include "backend_client/local_store.h"
#include "charter/charter.h"
#include "modules/authentication/repository.h"
#include "utils/expected.h"

namespace velmoran::modules::authentication {

inline constexpr std::size_t kRepositoryQueueCapacity = 65'536;
inline constexpr std::string_view kRepositoryThreadName = "backend_connection_client";
inline constexpr std::string_view kRepositoryLogTarget = "velmoran::modules::authentication::client";

enum class SendStatus { sent, full, closed };

// The bounded request queue between the game's senders and the worker. A send
// never waits: a full queue refuses it at once.
class RepositoryQueue {
 public:
  explicit RepositoryQueue(std::size_t capacity = kRepositoryQueueCapacity) : capacity_(capacity) {}

  SendStatus push(RepositoryRequest request);
  // The next request; waits while the queue is open and empty. Nothing once
  // the queue is closed and empty, or closed and its drain deadline has passed.
  std::optional<RepositoryRequest> pop();
  // Refuses later sends; the queued requests may still be taken until `deadline`.
  void close(std::chrono::steady_clock::time_point deadline);
  // Waits `delay`, or less when the queue is closed and its deadline comes first.
  void pause(std::chrono::milliseconds delay);
  // Requests left behind (closed, deadline passed); they are dropped.
  std::size_t discard();
  std::size_t size() const;

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<RepositoryRequest> items_;
  bool closed_ = false;
  std::chrono::steady_clock::time_point deadline_{};
};

// The sending end that game systems share (the `RepositoryChannel` resource's sender).
class RepositorySender {
 public:
  RepositorySender() = default;
  explicit RepositorySender(std::shared_ptr<RepositoryQueue> queue) : queue_(std::move(queue)) {}
  SendStatus send(RepositoryRequest request) const {
    return queue_ ? queue_->push(std::move(request)) : SendStatus::closed;
  }

 private:
  std::shared_ptr<RepositoryQueue> queue_;
};

using RepositoryHandler =
    std::function<RepositoryResult(backend::SqliteLocalClient&, const RepositoryRequest&, bool may_retry)>;

struct RepositoryWorkerOptions {
  backend::LocalStoreOptions store;
  charter::ChartHandle chart;  // `AuthChart`: one count per request kind's name, and "error" per retry
  std::chrono::milliseconds retry_delay{1'000};
  std::chrono::milliseconds drain_limit{10'000};  // how long a shutdown lets queued requests run
  RepositoryHandler handler = handle_repository_request;
};

inline constexpr int kRepositoryAttempts = 10;

class RepositoryWorker {
 public:
  // Starts the thread, which opens the store; answers once the store is open,
  // or fails with the store's error (the thread has ended then).
  static Expected<std::unique_ptr<RepositoryWorker>> start(RepositoryWorkerOptions options);
  ~RepositoryWorker();
  RepositoryWorker(const RepositoryWorker&) = delete;
  RepositoryWorker& operator=(const RepositoryWorker&) = delete;

  RepositorySender sender() const { return RepositorySender(queue_); }
  // The answers, in the order of their requests; closed once the worker has ended.
  async::Receiver<RepositoryResponse>& answers() { return answers_; }

  // Refuses new requests, lets the worker finish the queued ones (for at most
  // the drain limit; the rest are dropped), closes the store and joins the thread.
  void stop();

 private:
  RepositoryWorker() = default;

  std::shared_ptr<RepositoryQueue> queue_;
  async::Receiver<RepositoryResponse> answers_;
  std::chrono::milliseconds drain_limit_{};
  std::thread thread_;
};

}  // namespace velmoran::modules::authentication

#pragma once
// The bounded request queue between the game's senders and the repository
// worker, and the sending end that game systems share.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "modules/authentication/repository.h"

namespace velmoran::modules::authentication {

inline constexpr std::size_t kRepositoryQueueCapacity = 65'536;

enum class SendStatus { sent, full, closed };

// The bounded request queue between the game's senders and the worker. A send
// never waits: a full queue refuses it at once.
class RepositoryQueue {
 public:
  explicit RepositoryQueue(std::size_t capacity = kRepositoryQueueCapacity);
  ~RepositoryQueue();

  SendStatus push(RepositoryRequest request);
  // Like push, taking the request only when it is queued: refused, it is left as it was.
  SendStatus offer(RepositoryRequest& request);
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
  // Closed: the server is stopping.
  bool closed() const;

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
  // Closed when the sender has no queue.
  SendStatus send(RepositoryRequest request) const;
  // Like send, taking the request only when it is queued.
  SendStatus offer(RepositoryRequest& request) const;

 private:
  std::shared_ptr<RepositoryQueue> queue_;
};

// The requests a full queue refused, kept by the system that made them. Each
// pass sends what waits first, in order, so nothing is lost and a system's
// requests reach the worker in the order it made them; the tick never waits
// on the worker. A closed queue will never take them: they are dropped.
class RepositoryBacklog {
 public:
  // Sends what waits, in order, up to the first refusal.
  void flush(const RepositorySender& sender);
  // Sends the request after what waits. A full queue keeps it (sent first on
  // the next flush) and answers `full`; a closed queue drops everything.
  SendStatus send(const RepositorySender& sender, RepositoryRequest request);
  bool empty() const { return waiting_.empty(); }
  std::size_t size() const { return waiting_.size(); }

 private:
  std::deque<RepositoryRequest> waiting_;
};

}  // namespace velmoran::modules::authentication

#pragma once
// The repository worker: one named thread that owns the local store client
// and carries out the game's repository requests one at a time, in the order
// they were sent. Game systems post requests without waiting and read the
// answers from a channel that the game side drains once per tick.
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "async_runtime/channel.h"
#include "backend_client/local_store.h"
#include "charter/charter.h"
#include "modules/authentication/repository.h"
#include "modules/authentication/repository_queue.h"
#include "utils/expected.h"

namespace velmoran::modules::authentication {

inline constexpr std::string_view kRepositoryThreadName = "backend_connection_client";
inline constexpr std::string_view kRepositoryLogTarget = "velmoran::modules::authentication::client";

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
  // The same, answering as soon as the store file is open: the thread then
  // sets up its journal, table and statements and checks (in a new file,
  // makes) the `secret_key` row (disk syncs and a key derivation of about a
  // tenth of a second) while the caller goes on; requests sent meanwhile wait
  // for it. A file sealed with another secret ends the thread with the error.
  // wait_until_open() tells how that ended.
  static Expected<std::unique_ptr<RepositoryWorker>> start_opening(RepositoryWorkerOptions options);
  // Blocks until the store is open: nothing, or the store's error (the
  // thread has ended then). Any number of calls.
  std::optional<std::string> wait_until_open() const;
  ~RepositoryWorker();
  RepositoryWorker(const RepositoryWorker&) = delete;
  RepositoryWorker& operator=(const RepositoryWorker&) = delete;

  RepositorySender sender() const { return RepositorySender(queue_); }
  // The answers, in the order of their requests; closed once the worker has ended.
  async::Receiver<RepositoryResponse>& answers() { return answers_; }

  // Refuses new requests, abandons the sign-ins (the one under way gives up
  // its backend fetch, the queued ones are skipped), lets the worker finish
  // the other queued requests in order (for at most the drain limit; the rest
  // are dropped), closes the store and joins the thread.
  void stop();

 private:
  RepositoryWorker() = default;

  std::shared_future<std::optional<std::string>> open_;
  std::shared_ptr<RepositoryQueue> queue_;
  async::Receiver<RepositoryResponse> answers_;
  std::chrono::milliseconds drain_limit_{};
  std::thread thread_;
};

}  // namespace velmoran::modules::authentication

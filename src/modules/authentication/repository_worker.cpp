#include "modules/authentication/repository_worker.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <utility>

#include "utils/log.h"
#include "utils/named_thread.h"

namespace velmoran::modules::authentication {

RepositoryQueue::RepositoryQueue(std::size_t capacity) : capacity_(capacity) {}

RepositoryQueue::~RepositoryQueue() = default;

SendStatus RepositoryQueue::push(RepositoryRequest request) { return offer(request); }

SendStatus RepositoryQueue::offer(RepositoryRequest& request) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return SendStatus::closed;
    if (items_.size() >= capacity_) return SendStatus::full;
    items_.push_back(std::move(request));
  }
  changed_.notify_one();
  return SendStatus::sent;
}

SendStatus RepositorySender::send(RepositoryRequest request) const {
  return queue_ ? queue_->push(std::move(request)) : SendStatus::closed;
}

SendStatus RepositorySender::offer(RepositoryRequest& request) const {
  return queue_ ? queue_->offer(request) : SendStatus::closed;
}

void RepositoryBacklog::flush(const RepositorySender& sender) {
  while (!waiting_.empty()) {
    const SendStatus status = sender.offer(waiting_.front());
    if (status == SendStatus::full) return;
    if (status == SendStatus::closed) {
      waiting_.clear();
      return;
    }
    waiting_.pop_front();
  }
}

SendStatus RepositoryBacklog::send(const RepositorySender& sender, RepositoryRequest request) {
  flush(sender);
  if (!waiting_.empty()) {
    waiting_.push_back(std::move(request));
    return SendStatus::full;
  }
  const SendStatus status = sender.offer(request);
  if (status == SendStatus::full) waiting_.push_back(std::move(request));
  return status;
}

std::optional<RepositoryRequest> RepositoryQueue::pop() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || !items_.empty(); });
  if (items_.empty()) return std::nullopt;
  if (closed_ && std::chrono::steady_clock::now() >= deadline_) return std::nullopt;
  RepositoryRequest request = std::move(items_.front());
  items_.pop_front();
  return request;
}

void RepositoryQueue::close(std::chrono::steady_clock::time_point deadline) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    deadline_ = deadline;
  }
  changed_.notify_all();
}

void RepositoryQueue::pause(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  const auto wake = std::chrono::steady_clock::now() + delay;
  while (true) {
    const auto until = closed_ ? std::min(wake, deadline_) : wake;
    if (std::chrono::steady_clock::now() >= until) return;
    changed_.wait_until(lock, until);
  }
}

std::size_t RepositoryQueue::discard() {
  std::lock_guard lock(mutex_);
  const std::size_t count = items_.size();
  items_.clear();
  return count;
}

bool RepositoryQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::size_t RepositoryQueue::size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

namespace {

void count(const charter::ChartHandle& chart, std::string_view key) {
  if (chart) charter_add(chart, key, 1);
}

// One request: up to ten attempts, the last one unable to ask for a retry.
void serve(backend::SqliteLocalClient& client, const RepositoryWorkerOptions& options, RepositoryQueue& queue,
           const async::Sender<RepositoryResponse>& answers, const RepositoryRequest& request) {
  count(options.chart, repository_request_name(repository_request_kind(request)));
  for (int attempt = 1; attempt <= kRepositoryAttempts; ++attempt) {
    RepositoryResult result = options.handler(client, request, attempt < kRepositoryAttempts);
    if (auto* response = std::get_if<RepositoryResponse>(&result)) {
      (void)answers.send(std::move(*response));  // nobody left to read it: dropped
      return;
    }
    if (std::holds_alternative<NoAnswer>(result)) return;
    const auto& retry = std::get<RetryRequest>(result);
    count(options.chart, "error");
    const auto seconds = std::chrono::duration<double>(options.retry_delay).count();
    VLOG_ERROR(kRepositoryLogTarget, "[AUTH] Sleeping for {} seconds, err: {}", seconds,
               describe_backend_error(retry.error));
    queue.pause(options.retry_delay);
  }
}

// The bans still running, read once the store is open (ended ones are
// deleted), ahead of every answer; the world takes them into its ban list.
// Read here, not at world set-up: opening the store a second time on the
// world thread would cost every start-up another key derivation.
void send_stored_bans(backend::SqliteLocalClient& client, async::Sender<RepositoryResponse>& answers) {
  const double now_utc =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto bans = load_live_bans(client, now_utc);
  if (!bans) {
    VLOG_WARN(kRepositoryLogTarget, "[STARTUP] {}", bans.error());
    return;
  }
  if (bans->empty()) return;
  VLOG_INFO(kRepositoryLogTarget, "[STARTUP] {} stored bans loaded", bans->size());
  (void)answers.send(response::StoredBans{std::move(*bans), now_utc});
}

void run_worker(std::unique_ptr<backend::SqliteLocalClient> client, RepositoryWorkerOptions options,
                std::shared_ptr<RepositoryQueue> queue, async::Sender<RepositoryResponse> answers) {
  std::size_t abandoned = 0;
  while (auto request = queue->pop()) {
    // Once the server stops, the clients waiting for a sign-in are gone: the
    // drain time goes to the writes, which a slow backend must not cost.
    if (queue->closed() && is_sign_in(*request)) {
      ++abandoned;
      continue;
    }
    serve(*client, options, *queue, answers, *request);
  }
  if (abandoned != 0) VLOG_INFO(kRepositoryLogTarget, "{} sign-ins abandoned at shutdown", abandoned);
  if (const std::size_t dropped = queue->discard(); dropped != 0) {
    VLOG_WARN(kRepositoryLogTarget, "{} repository requests dropped at shutdown", dropped);
  }
  client.reset();  // closes the store before the answer channel reports the end
}

}  // namespace

Expected<std::unique_ptr<RepositoryWorker>> RepositoryWorker::start(RepositoryWorkerOptions options) {
  auto worker = start_opening(std::move(options));
  if (!worker) return worker;
  if (auto error = (*worker)->wait_until_open()) {
    (*worker)->queue_->close(std::chrono::steady_clock::now());
    (*worker)->thread_.join();
    return fail(std::move(*error));
  }
  return worker;
}

Expected<std::unique_ptr<RepositoryWorker>> RepositoryWorker::start_opening(RepositoryWorkerOptions options) {
  std::unique_ptr<RepositoryWorker> worker(new RepositoryWorker());
  worker->queue_ = std::make_shared<RepositoryQueue>();
  worker->drain_limit_ = options.drain_limit;
  // A backend fetch under way when the server stops is given up at once (its
  // client is gone), so a stalled backend costs the queued writes nothing.
  options.store.abandon_fetch = [queue = worker->queue_] { return queue->closed(); };
  auto channel = async::unbounded_channel<RepositoryResponse>();
  worker->answers_ = std::move(channel.receiver);

  // Shared: the thread body must be copyable, a promise is not. The file is
  // open first; the store is open once its tables and statements are in place
  // and its secret row has opened with the store secret.
  auto file_opened = std::make_shared<std::promise<std::optional<std::string>>>();
  auto opened = std::make_shared<std::promise<std::optional<std::string>>>();
  auto file_result = file_opened->get_future();
  worker->open_ = opened->get_future().share();
  worker->thread_ = spawn_named_thread(
      kRepositoryThreadName, [options = std::move(options), queue = worker->queue_,
                              answers = std::move(channel.sender), file_opened, opened]() mutable {
        // The authentication system hands it requests in the middle of a tick.
        run_as_batch_thread();
        auto client = backend::open_local_store_file(options.store);
        if (!client) {
          opened->set_value(client.error());
          file_opened->set_value(client.error());
          return;
        }
        file_opened->set_value(std::nullopt);
        if (auto finished = backend::finish_local_store_open(**client); !finished) {
          opened->set_value(finished.error());
          return;
        }
        opened->set_value(std::nullopt);
        send_stored_bans(**client, answers);
        run_worker(std::move(*client), std::move(options), std::move(queue), std::move(answers));
      });
  if (auto error = file_result.get()) {
    worker->queue_->close(std::chrono::steady_clock::now());
    worker->thread_.join();
    return fail(std::move(*error));
  }
  return worker;
}

std::optional<std::string> RepositoryWorker::wait_until_open() const { return open_.get(); }

void RepositoryWorker::stop() {
  if (!thread_.joinable()) return;
  queue_->close(std::chrono::steady_clock::now() + drain_limit_);
  thread_.join();
}

RepositoryWorker::~RepositoryWorker() { stop(); }

}  // namespace velmoran::modules::authentication

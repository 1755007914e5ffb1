#include "modules/announcement/sender.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "utils/log.h"
#include "utils/panic.h"

namespace velmoran::modules::announcement {
namespace {

// Waits for the next record; nothing once every sender is gone.
std::optional<AnnouncementData> receive(async::Receiver<AnnouncementData>& records) {
  struct Signal {
    std::mutex mutex;
    std::condition_variable ready_changed;
    bool ready = false;
  };
  for (;;) {
    auto result = records.try_recv();
    if (result.status == async::RecvStatus::Item) return std::move(result.item);
    if (result.status == async::RecvStatus::Closed) return std::nullopt;
    // Shared: the waker runs on the sending thread and may outlive this wait.
    auto signal = std::make_shared<Signal>();
    const bool at_once = records.wait_ready([signal] {
      std::lock_guard lock(signal->mutex);
      signal->ready = true;
      signal->ready_changed.notify_one();
    });
    if (at_once) continue;
    std::unique_lock lock(signal->mutex);
    signal->ready_changed.wait(lock, [&] { return signal->ready; });
  }
}

std::size_t discard_reply(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// The thread is never joined, so the process may end while it posts. The
// libraries' own exit handlers (TLS, the logger) must not run under a request:
// an exit handler registered after theirs (so it runs first) stops new
// requests, aborts the one in flight and waits for it to leave.
std::atomic<bool> process_ending{false};
std::mutex& request_lock() {
  static auto* lock = new std::mutex;  // never destroyed: used during exit
  return *lock;
}

void stop_requests_at_exit() {
  process_ending.store(true);
  request_lock().lock();  // held until the process is gone
}

int abort_when_ending(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return process_ending.load() ? 1 : 0;
}

struct EasyCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct HeaderListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListCleanup>;

HeaderList header_list(const std::optional<std::string>& signature) {
  curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json");
  // Large bodies would otherwise wait for a "100 Continue" the service may never send.
  list = curl_slist_append(list, "Expect:");
  if (signature) list = curl_slist_append(list, ("X-SIGNATURE: " + *signature).c_str());
  return HeaderList(list);
}

// One POST on the thread's client; the client's error text on failure.
std::optional<std::string> post(CURL* curl, const std::string& url, const std::string& body,
                                const std::optional<std::string>& signature) {
  curl_easy_reset(curl);  // keeps the open connections for the next request
  const HeaderList headers = header_list(signature);
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kAnnouncementTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // time limits must not rely on signals off the main thread
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_reply);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abort_when_ending);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  if (code == CURLE_OK) return std::nullopt;
  return error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(code));
}

}  // namespace

void prepare_announcement_client() {
  static std::once_flag prepared;
  std::call_once(prepared, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::atexit(stop_requests_at_exit);
  });
}

void announcement_loop(async::Receiver<AnnouncementData> records, std::string url, std::string url_mirror,
                       AnnouncementSignatureKey key) {
  prepare_announcement_client();
  const std::unique_ptr<CURL, EasyCleanup> client(curl_easy_init());
  if (!client) {
    report_panic("Can't create the announcement HTTP client");
    return;
  }
  for (;;) {
    std::optional<AnnouncementData> record = receive(records);
    if (!record) {
      report_panic("The announcement channel has closed");
      return;
    }
    std::lock_guard guard(request_lock());
    if (process_ending.load()) return;
    if (auto error = post(client.get(), url, announcement_body(*record), announcement_signature(*record, key))) {
      if (process_ending.load()) return;
      VLOG_ERROR(kLogTarget, "[ANNOUNCEMENT] Error while posting announcement: {}", *error);
    }
    if (url_mirror != url) {
      if (auto error = post(client.get(), url_mirror, announcement_mirror_body(*record), std::nullopt)) {
        if (process_ending.load()) return;
        VLOG_ERROR(kLogTarget, "[ANNOUNCEMENT] Error while posting announcement mirror: {}", *error);
      }
    }
  }
}

}  // namespace velmoran::modules::announcement

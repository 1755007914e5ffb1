#include "modules/network/server_info/relay_probe.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <charconv>
#include <memory>
#include <string>
#include <string_view>

namespace velmoran::modules::network {
namespace {

using Clock = std::chrono::steady_clock;

// One request of a probe: an easy handle of its own (a fresh client each
// time) that stops at the end of the response headers: the body is not needed.
struct ProbeRequest {
  std::size_t probe = 0;
  bool timed = false;  // the second, measured request
  CURL* easy = nullptr;
  long status = 0;
  bool headers_done = false;
  Clock::time_point started;
  Clock::time_point headers_at;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& request = *static_cast<ProbeRequest*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new status line (after an interim 1xx answer, or a redirect's) starts a new head.
    request.headers_done = false;
    request.status = 0;
    const auto space = line.find(' ');
    if (space != std::string_view::npos && line.size() >= space + 4) {
      std::from_chars(line.data() + space + 1, line.data() + space + 4, request.status);
    }
  } else if ((line == "\r\n" || line == "\n") && request.status >= 200) {
    request.headers_done = true;
    request.headers_at = Clock::now();
  }
  return size * count;
}

// Ends the transfer at the first body bytes: the headers were all that was waited for.
std::size_t on_body(char*, std::size_t, std::size_t, void*) { return 0; }

std::unique_ptr<ProbeRequest> open_request(std::size_t probe, bool timed, const std::string& url,
                                           const RelayProbeLimits& limits) {
  auto request = std::make_unique<ProbeRequest>();
  request->probe = probe;
  request->timed = timed;
  request->easy = curl_easy_init();
  if (!request->easy) return nullptr;
  CURL* h = request->easy;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.request_timeout.count()));
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, request.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_PRIVATE, request.get());
  request->started = Clock::now();
  return request;
}

std::string probe_url(const AnnouncementRelayServer& relay) {
  return fmt::format("http://{}:{}", relay.ip, relay.external_http_port);
}

struct MultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

}  // namespace

std::vector<RelayProbeResult> collect_relay_probes(const RelayProbeSet& set, const RelayProbeLimits& limits) {
  std::vector<RelayProbeResult> finished;
  std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
  if (!multi) return finished;

  std::vector<std::unique_ptr<ProbeRequest>> open;  // requests in flight
  const auto start = [&](std::size_t probe, bool timed) {
    auto request = open_request(probe, timed, probe_url(set.relays[probe]), limits);
    if (!request) return;  // no handle: the probe yields nothing
    curl_multi_add_handle(multi.get(), request->easy);
    open.push_back(std::move(request));
  };
  for (std::size_t i = 0; i < set.relays.size(); ++i) start(i, false);

  while (!open.empty()) {
    int running = 0;
    curl_multi_perform(multi.get(), &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      ProbeRequest* done = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &done);
      const CURLcode code = message->data.result;
      curl_multi_remove_handle(multi.get(), done->easy);
      curl_easy_cleanup(done->easy);
      done->easy = nullptr;
      const std::size_t probe = done->probe;
      if (!done->timed) {
        start(probe, true);  // the warm-up's outcome does not matter
      } else {
        // A transfer stopped at the first body bytes ends with a write error, after complete headers.
        const bool answered = (code == CURLE_OK || code == CURLE_WRITE_ERROR) && done->headers_done;
        if (answered && done->status == 200) {
          const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(done->headers_at - done->started);
          finished.push_back({static_cast<std::uint32_t>(elapsed.count()), set.relays[probe]});
        }
      }
      std::erase_if(open, [&](const auto& r) { return r.get() == done; });
    }
    if (open.empty()) break;
    curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
  }
  return finished;
}

std::optional<RelayProbeResult> server_info_probe_task(const AnnouncementRelayServer& relay,
                                                       const RelayProbeLimits& limits) {
  auto results = collect_relay_probes(RelayProbeSet{{relay}}, limits);
  if (results.empty()) return std::nullopt;
  return std::move(results.front());
}

}  // namespace velmoran::modules::network

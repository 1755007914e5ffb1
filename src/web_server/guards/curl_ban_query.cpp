// The ban query's HTTP client: one libcurl easy request per query, so queries
// of several threads never share a handle.
#include <memory>
#include <mutex>
#include <string>

#include <curl/curl.h>

#include "web_server/guards/ban_list.h"

namespace velmoran::web_server {
namespace {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target) {
  // Nothing may be thrown through libcurl; a short count ends the transfer.
  try {
    static_cast<std::string*>(target)->append(data, size * count);
  } catch (...) {
    return 0;
  }
  return size * count;
}

struct EasyCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

std::optional<std::string> fetch(const std::string& url, const BanQueryLimits& limits) {
  init_curl_once();
  std::unique_ptr<CURL, EasyCleanup> curl(curl_easy_init());
  if (!curl) return std::nullopt;
  CURL* handle = curl.get();
  std::string body;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, limits.max_redirects > 0 ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, limits.max_redirects);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout.count()));
  // Worker threads: time limits must not rely on signals.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  if (curl_easy_perform(handle) != CURLE_OK) return std::nullopt;
  return body;
}

}  // namespace

BanQuery curl_ban_query(BanQueryLimits limits) {
  return [limits](const std::string& url) { return fetch(url, limits); };
}

}  // namespace velmoran::web_server

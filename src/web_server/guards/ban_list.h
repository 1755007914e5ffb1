#pragma once
// Central address bans. The game's authentication service knows which IP
// addresses are banned; `AddressBanList` asks it about one address at a time
// and remembers each answer for 1800 seconds. A lookup whose query fails, or
// whose reply is unreadable, is unknown and remembered by nobody, so the next
// lookup asks again; callers let unknown addresses in.
//
// Also here: the two request tests of the ban middleware, which decide which
// paths are ban-checked and which user agents are refused outright.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "web_server/guards/monotonic_clock.h"

namespace velmoran::web_server {

enum class BanOutcome { Banned, NotBanned, Unknown };

// The service's reply envelope.
struct ApiResponse {
  bool error = false;
  std::int32_t code = 0;
  bool data = false;  // the address is banned
};

// Reads the reply body: a JSON object whose members "error" (boolean), "code"
// (integer within signed 32 bits) and "data" (boolean) are all present exactly
// once, other members ignored; or an array of exactly those three values in
// that order. A missing or repeated member, a null, another type, a number
// with a fraction or exponent, or anything after the value: nullopt.
std::optional<ApiResponse> parse_api_response(std::string_view body);

// Fetches one URL with GET: the response body whatever its status, or nullopt
// when no response arrived in full (no connection, TLS or protocol failure,
// time limit). May be called from several threads at once.
using BanQuery = std::function<std::optional<std::string>(const std::string& url)>;

struct BanQueryLimits {
  std::chrono::milliseconds connect_timeout{5'000};
  std::chrono::milliseconds total_timeout{10'000};
  long max_redirects = 3;
};

// libcurl easy GET over HTTP or HTTPS with the peer's certificate and host
// name verified, following at most `max_redirects` redirects, within the
// time limits.
BanQuery curl_ban_query(BanQueryLimits limits = {});

class AddressBanList {
 public:
  using Clock = MonotonicClock;
  static constexpr std::chrono::seconds kEntryLifespan{1800};
  static constexpr std::size_t kDefaultCapacity = 65'536;
  static constexpr std::string_view kQueryPath = "/content/public/get_address_banned?address=";

  // `base_url` is the authentication service's address (setting
  // `server.backend_url`); the query path is appended to it unchanged.
  explicit AddressBanList(std::string base_url, BanQuery query = curl_ban_query(), Clock clock = {},
                          std::size_t capacity = kDefaultCapacity);

  // BLOCKING: a miss waits for the service. Callers run it off the I/O threads.
  // The cache lock is never held while the query is under way, so concurrent
  // misses of one address each send a query and the later answer stays.
  BanOutcome is_address_banned(const std::string& address_text);

  // base_url + kQueryPath + address text.
  std::string query_url(const std::string& address_text) const;
  std::size_t cached_entries() const;

 private:
  // Entries in the order they were stored, oldest first; stores read the clock
  // under the lock, so this is also the order of their store instants.
  struct Stored {
    std::string address_text;
    std::chrono::nanoseconds stored_at;
  };
  struct Entry {
    bool banned;
    std::list<Stored>::iterator position;
  };

  bool expired(std::chrono::nanoseconds stored_at, std::chrono::nanoseconds now) const;
  void store(const std::string& address_text, bool banned);

  std::string base_url_;
  BanQuery query_;
  Clock clock_;
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::list<Stored> order_;
  std::unordered_map<std::string, Entry> entries_;
};

// Whether the middleware ban-checks a request path: it contains "archives" or
// "ws" anywhere (plain substring, letter case significant: "/news" is checked,
// "/WS/abc" is not).
bool ban_check_applies_to_path(std::string_view path);

// Whether the middleware refuses a request by its User-Agent: the value is
// visible ASCII (tab or 0x20..0x7E) and contains "axios" or "wget", letter case
// significant. An absent header or a value with other bytes is not refused.
bool user_agent_refused(std::optional<std::string_view> agent);

}  // namespace velmoran::web_server

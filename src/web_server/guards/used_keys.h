#pragma once
// The one-use register of connection tickets. A ticket may open one WebSocket
// connection and serve one archive download: each caller claims a key made of
// its own prefix ("ws_", "gsf_") and the ticket, and only the first claim of a
// key succeeds.
//
// A claim is remembered for as long as its ticket could still be presented:
// until the ticket's `valid_until` (wall clock) or 86,400 seconds after the
// claim (monotonic clock), whichever is later. A remembered claim is never
// dropped to make room. The register is bounded instead: when it holds its
// capacity of remembered claims, new claims are refused, and a warning says
// so at most once a minute. Nothing here logs a key, since keys hold tickets.
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "web_server/guards/monotonic_clock.h"

namespace velmoran::web_server {

inline constexpr std::string_view kWebSocketTicketPrefix = "ws_";
inline constexpr std::string_view kArchiveTicketPrefix = "gsf_";

class UsedKeyRegister {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;
  static constexpr std::size_t kDefaultCapacity = 100'000;
  static constexpr std::chrono::seconds kMinimumLifespan{86'400};
  static constexpr std::chrono::seconds kFullWarningInterval{60};

  // Empty clocks mean the steady clock and the system clock.
  explicit UsedKeyRegister(std::size_t capacity = kDefaultCapacity, MonotonicClock monotonic = {},
                           WallClock wall = {});

  // The register of the process, created on first use.
  static UsedKeyRegister& process_wide();

  // True when `key` was not remembered and now is; false when a claim of it
  // is still remembered, or when the register is full. Thread-safe: of two
  // racing claims of one new key exactly one succeeds.
  bool claim(std::string_view key, std::chrono::system_clock::time_point valid_until);

  // Keys held, including expired ones not dropped yet.
  std::size_t size() const;

 private:
  using Schedule = std::set<std::pair<std::chrono::nanoseconds, std::string_view>>;
  struct Entry {
    std::chrono::nanoseconds remembered_until;            // monotonic: claim + kMinimumLifespan
    std::chrono::system_clock::time_point valid_until;    // wall clock
    std::chrono::nanoseconds check_at;                    // its place in schedule_
  };
  using Keys = std::unordered_map<std::string, Entry>;

  static bool remembered(const Entry& entry, std::chrono::nanoseconds now, std::chrono::system_clock::time_point wall);
  static std::chrono::nanoseconds next_check(const Entry& entry, std::chrono::nanoseconds now,
                                             std::chrono::system_clock::time_point wall);
  void drop_expired(std::chrono::nanoseconds now, std::chrono::system_clock::time_point wall);
  void erase(Keys::iterator it);
  void warn_full(std::chrono::nanoseconds now);

  std::size_t capacity_;
  MonotonicClock monotonic_;
  WallClock wall_;
  mutable std::mutex mutex_;
  Keys keys_;
  // When each key is next looked at for dropping, earliest first; the views
  // point into the keys of keys_, whose nodes never move.
  Schedule schedule_;
  std::optional<std::chrono::nanoseconds> last_full_warning_;
};

// Claims `key` in the process-wide register. The caller passes the key
// normalised: its prefix followed by the ticket's canonical text
// (crypto::canonical_ticket_text of the text without leading and trailing
// "/"), so one ticket is one key however its path and numbers were written.
bool claim_ticket_once(std::string_view key, std::chrono::system_clock::time_point valid_until);

}  // namespace velmoran::web_server

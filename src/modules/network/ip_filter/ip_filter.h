#pragma once
// The address filter of the WebSocket endpoint: one per server process,
// shared by every connection attempt and guarded by one lock.
//
// Each attempt is charged to one client address: the forwarded address when
// the peer is an allow-listed proxy and forwarded one, the forwarded address
// (required) when the peer is an ensure-listed proxy, else the peer address.
// An address whose recent-attempt count passes the limit is banned for the
// life of the process; an address may hold a limited number of admitted
// connections at once. Recent counts fall by a fixed amount per elapsed
// maintenance period, applied lazily by the next check. Wrong connection
// tickets are counted per address too: too many in a window ban the
// address's attempts for a while, so a ticket's short hash cannot be found
// by trying, and "Wrong ticket" lines are rate-limited per address. Wrong
// secrets of the HTTP posts (administration commands and the
// authentication service's callbacks) are counted the same way, apart,
// and ban the address's posts.
//
// The table of addresses is bounded: maintenance drops entries that hold
// nothing (no recent attempts, no open connection, not banned), and a full
// table makes room by dropping the least recently seen entry (seen: its last
// attempt, or its last connection closing) without an open connection,
// unbanned ones first, so a flood of distinct addresses cannot grow it
// without limit.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/argconfig/server_settings.h"
#include "utils/expected.h"
#include "utils/ip_address.h"

namespace velmoran::modules::network {

inline constexpr std::string_view kIpFilterLogTarget = "velmoran::modules::network::ip_filter";

// Most addresses the filter keeps at once (beyond it only while every entry
// holds an open connection).
inline constexpr std::size_t kIpFilterMaxEntries = 65'536;

enum class IpFilterRefusal : std::uint8_t {
  RecentConnectionsBanned = 0,
  ActiveConnectionsPerAddrLimit = 1,
  NoForwardedAddr = 2,
};

// "RecentConnectionsBanned", ... (the endpoint logs it).
std::string_view ip_filter_refusal_name(IpFilterRefusal refusal);
// The text the endpoint answers with.
std::string_view ip_filter_refusal_text(IpFilterRefusal refusal);

// One address's wrong guesses of one kind (tickets, post secrets).
struct WrongGuesses {
  // Wrong guesses in the window that began at `window_start`.
  std::uint32_t count = 0;
  std::chrono::steady_clock::time_point window_start{};
  // Until when the address is refused for them.
  std::optional<std::chrono::steady_clock::time_point> ban_until;
  // When a wrong guess was last logged, and the wrong guesses since.
  std::optional<std::chrono::steady_clock::time_point> logged;
  std::uint32_t unlogged = 0;
};

// One address's record, as a check leaves it.
struct IpFilterEntry {
  std::int32_t recent = 0;   // attempts counted recently; never below 0
  std::uint32_t active = 0;  // admitted connections still open
  bool banned = false;       // never cleared
  WrongGuesses tickets;      // wrong connection tickets: ban WebSocket attempts
  WrongGuesses secrets;      // wrong post secrets: ban the HTTP posts
};

using IpFilterClock = std::function<std::chrono::steady_clock::time_point()>;

class IpFilter;

// Holds one admitted connection's unit of its address. Destroying (or
// move-assigning over) a guard gives the unit back: the address's active
// count falls by 1, not below 0.
class IpFilterGuard {
 public:
  // Adopts one unit already counted for `address` (check_ip_filter makes the
  // guards of admitted connections).
  IpFilterGuard(std::shared_ptr<IpFilter> filter, const IpAddress& address);
  ~IpFilterGuard();
  IpFilterGuard(IpFilterGuard&& other) noexcept;
  IpFilterGuard& operator=(IpFilterGuard&& other) noexcept;
  IpFilterGuard(const IpFilterGuard&) = delete;
  IpFilterGuard& operator=(const IpFilterGuard&) = delete;

  // The client address the connection was charged to.
  const IpAddress& address() const { return address_; }

 private:
  void release() noexcept;

  std::shared_ptr<IpFilter> filter_;
  IpAddress address_;
};

// A filter with `config`, no entries, and its first maintenance period
// starting now. `clock` is the monotonic clock (empty: the steady clock; tests
// pass their own), `max_entries` the bound of the address table (at least 1).
std::shared_ptr<IpFilter> create_ip_filter(IpFilterConfig config, IpFilterClock clock = {},
                                           std::size_t max_entries = kIpFilterMaxEntries);

// Admits one connection attempt from `peer` (the socket's remote address),
// with the client address the request's forwarding headers gave, if any.
// Logs "IP banned: <address>" at WARN when this attempt bans the address.
// A maintenance interval that is not above zero never discharges.
Expected<IpFilterGuard, IpFilterRefusal> check_ip_filter(const std::shared_ptr<IpFilter>& filter,
                                                         const IpAddress& peer,
                                                         const std::optional<IpAddress>& forwarded);

// What the endpoint logs of a wrong guess (a ticket, a post secret).
struct WrongGuessNote {
  bool log = false;         // write the line for this one
  std::uint32_t count = 0;  // wrong guesses of its kind since the last line, this one included
};
using WrongTicketNote = WrongGuessNote;

// Counts a wrong ticket (one that failed its check or was used before)
// against the client address `peer` and `forwarded` stand for, chosen as a
// check would (the peer itself when an ensure-listed proxy named none). The
// ticket that reaches `wrong_tickets_per_addr_limit` in its window bans the
// address's attempts for `wrong_tickets_ban_seconds`, logged at WARN as
// "IP banned for wrong tickets: <address>".
WrongTicketNote ip_filter_wrong_ticket(const std::shared_ptr<IpFilter>& filter, const IpAddress& peer,
                                       const std::optional<IpAddress>& forwarded);

// True while that client address is banned for wrong tickets: its
// attempts are refused before their ticket is checked.
bool ip_filter_ticket_banned(const std::shared_ptr<IpFilter>& filter, const IpAddress& peer,
                             const std::optional<IpAddress>& forwarded);

// Counts a post (to /cmd, /set_status, /request_reboot, /auth, /repeat_auth
// or /kick) whose secret is wrong against its client address, chosen as for a
// ticket. The one that reaches `wrong_secrets_per_addr_limit` in its window
// bans the address's posts for `wrong_secrets_ban_seconds`, logged at WARN as
// "IP banned for wrong secrets: <address>"; the note says when to log the
// wrong secret (at most once per `wrong_secret_log_every_seconds`).
WrongGuessNote ip_filter_wrong_secret(const std::shared_ptr<IpFilter>& filter, const IpAddress& peer,
                                      const std::optional<IpAddress>& forwarded);

// True while that client address is banned for wrong secrets: its posts are
// refused before their form is read.
bool ip_filter_secret_banned(const std::shared_ptr<IpFilter>& filter, const IpAddress& peer,
                             const std::optional<IpAddress>& forwarded);

// Read-only views for statistics and tests.
std::optional<IpFilterEntry> ip_filter_entry(const IpFilter& filter, const IpAddress& address);
std::size_t ip_filter_entry_count(const IpFilter& filter);

}  // namespace velmoran::modules::network

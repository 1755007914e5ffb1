#include "modules/network/ip_filter/ip_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "utils/log.h"

namespace velmoran::modules::network {

using SteadyClock = std::chrono::steady_clock;

namespace {

// Seconds of a setting as a clock duration: nothing for a value not above 0,
// at most about 30 years.
SteadyClock::duration duration_of(double seconds) {
  if (!(seconds > 0.0)) return SteadyClock::duration::zero();
  return std::chrono::round<SteadyClock::duration>(std::chrono::duration<double>(std::min(seconds, 1e9)));
}

}  // namespace

class IpFilter {
 public:
  IpFilter(IpFilterConfig config_in, IpFilterClock clock_in, std::size_t max_entries_in)
      : config(std::move(config_in)),
        clock(clock_in ? std::move(clock_in) : IpFilterClock([] { return SteadyClock::now(); })),
        max_entries(std::max<std::size_t>(max_entries_in, 1)),
        last_maintenance(clock()) {}

  struct Node;

  // An eviction order: a doubly linked list threaded through the entries
  // themselves (map nodes do not move), least recently seen at the head.
  struct Order {
    Node* head = nullptr;
    Node* tail = nullptr;

    bool empty() const { return head == nullptr; }
    void push_back(Node* node) {
      node->prev = tail;
      node->next = nullptr;
      (tail != nullptr ? tail->next : head) = node;
      tail = node;
    }
    void remove(Node* node) {
      (node->prev != nullptr ? node->prev->next : head) = node->next;
      (node->next != nullptr ? node->next->prev : tail) = node->prev;
      node->prev = node->next = nullptr;
    }
  };

  struct Node {
    IpFilterEntry entry;
    const IpAddress* address = nullptr;  // the map's own key
    // The order the entry sits in: none while it holds an open connection.
    Order* order = nullptr;
    Node* prev = nullptr;
    Node* next = nullptr;
  };

  // Puts the entry at the back of the order its state calls for.
  void touch(Node& node) {
    if (node.order != nullptr) node.order->remove(&node);
    const bool banned =
        node.entry.banned || node.entry.tickets.ban_until.has_value() || node.entry.secrets.ban_until.has_value();
    node.order = node.entry.active > 0 ? nullptr : banned ? &banned_order : &idle_order;
    if (node.order != nullptr) node.order->push_back(&node);
  }

  void erase(std::unordered_map<IpAddress, Node>::iterator it) {
    if (it->second.order != nullptr) it->second.order->remove(&it->second);
    entries.erase(it);
  }

  // The entry of `address`, made room for and created when new.
  Node& find_or_create(const IpAddress& address) {
    if (auto it = entries.find(address); it != entries.end()) return it->second;
    if (entries.size() >= max_entries) {
      // Only entries holding open connections are never dropped; beyond the
      // bound the table grows by those alone.
      Order* victims = !idle_order.empty() ? &idle_order : !banned_order.empty() ? &banned_order : nullptr;
      if (victims != nullptr) erase(entries.find(*victims->head->address));
    }
    const auto it = entries.emplace(address, Node{}).first;
    it->second.address = &it->first;
    return it->second;
  }

  // Lowers every recent count by the discharge of each whole period elapsed
  // since the last maintenance; the period start advances by whole periods so
  // periods keep their phase. Entries left holding nothing are dropped: a new
  // entry would be the same.
  void maintain(SteadyClock::time_point now) {
    const double interval = config.do_maintenance_every_seconds;
    if (!(interval > 0.0)) return;
    const double elapsed =
        now > last_maintenance ? std::chrono::duration<double>(now - last_maintenance).count() : 0.0;
    const double periods = std::floor(elapsed / interval);
    if (!(periods >= 1.0)) return;
    const double advance = std::min(periods * interval, elapsed);
    last_maintenance += std::chrono::round<SteadyClock::duration>(std::chrono::duration<double>(advance));

    constexpr double kMaxCount = std::numeric_limits<std::int32_t>::max();
    const std::int64_t n = periods >= kMaxCount ? std::int64_t(kMaxCount) : std::int64_t(periods);
    // |n| and |discharge| are at most 2^31, so neither the product nor the
    // difference below can wrap in 64 bits.
    const std::int64_t drop = n * config.discharge_recent_connections_per_maintenance;
    for (auto it = entries.begin(); it != entries.end();) {
      IpFilterEntry& entry = it->second.entry;
      entry.recent = static_cast<std::int32_t>(
          std::clamp<std::int64_t>(entry.recent - drop, 0, std::numeric_limits<std::int32_t>::max()));
      if (entry.recent == 0 && entry.active == 0 && !entry.banned && !keeps_state(entry.tickets, tickets, now) &&
          !keeps_state(entry.secrets, secrets, now)) {
        erase(it++);
      } else {
        ++it;
      }
    }
  }

  // The rules of one kind of wrong guess.
  struct GuessRules {
    std::uint32_t limit = 0;
    SteadyClock::duration window;
    SteadyClock::duration ban;
    SteadyClock::duration log_every;
  };

  // Whether forgetting the guesses would change what they do: a window
  // still counting, a ban in force, a log line written recently.
  static bool keeps_state(const WrongGuesses& guesses, const GuessRules& rules, SteadyClock::time_point now) {
    return (guesses.count > 0 && now - guesses.window_start < rules.window) ||
           (guesses.ban_until && now < *guesses.ban_until) ||
           (guesses.logged && now - *guesses.logged < rules.log_every);
  }

  mutable std::mutex mutex;
  const IpFilterConfig config;
  const GuessRules tickets{config.wrong_tickets_per_addr_limit, duration_of(config.wrong_tickets_window_seconds),
                           duration_of(config.wrong_tickets_ban_seconds),
                           duration_of(config.wrong_ticket_log_every_seconds)};
  const GuessRules secrets{config.wrong_secrets_per_addr_limit, duration_of(config.wrong_secrets_window_seconds),
                           duration_of(config.wrong_secrets_ban_seconds),
                           duration_of(config.wrong_secret_log_every_seconds)};
  const IpFilterClock clock;
  const std::size_t max_entries;
  SteadyClock::time_point last_maintenance;
  std::unordered_map<IpAddress, Node> entries;
  Order idle_order;    // no open connection, not banned: least recently seen first
  Order banned_order;  // no open connection, banned: least recently seen first
};

namespace {

bool in_any(const std::vector<IpNetwork>& networks, const IpAddress& address) {
  return std::any_of(networks.begin(), networks.end(),
                     [&address](const IpNetwork& network) { return network.contains(address); });
}

// The address an attempt is charged to; nothing when an ensure-listed proxy
// forwarded none.
std::optional<IpAddress> client_address(const IpFilterConfig& config, const IpAddress& peer,
                                        const std::optional<IpAddress>& forwarded) {
  if (forwarded && in_any(config.reverse_proxies_allow, peer)) return forwarded;
  if (in_any(config.reverse_proxies_ensure, peer)) return forwarded;
  return peer;
}

}  // namespace

std::string_view ip_filter_refusal_name(IpFilterRefusal refusal) {
  switch (refusal) {
    case IpFilterRefusal::RecentConnectionsBanned: return "RecentConnectionsBanned";
    case IpFilterRefusal::ActiveConnectionsPerAddrLimit: return "ActiveConnectionsPerAddrLimit";
    case IpFilterRefusal::NoForwardedAddr: return "NoForwardedAddr";
  }
  return "Unknown";
}

std::string_view ip_filter_refusal_text(IpFilterRefusal refusal) {
  switch (refusal) {
    case IpFilterRefusal::RecentConnectionsBanned: return "[BANNED] Too many recent connection from same address";
    case IpFilterRefusal::ActiveConnectionsPerAddrLimit: return "Too many active connections from same address";
    case IpFilterRefusal::NoForwardedAddr: return "Connection comes from reverse proxy, but ";
  }
  return "";
}

// ---------------------------------------------------------------- IpFilterGuard

IpFilterGuard::IpFilterGuard(std::shared_ptr<IpFilter> filter, const IpAddress& address)
    : filter_(std::move(filter)), address_(address) {}

IpFilterGuard::~IpFilterGuard() { release(); }

IpFilterGuard::IpFilterGuard(IpFilterGuard&& other) noexcept
    : filter_(std::move(other.filter_)), address_(other.address_) {}

IpFilterGuard& IpFilterGuard::operator=(IpFilterGuard&& other) noexcept {
  if (this != &other) {
    release();
    filter_ = std::move(other.filter_);
    address_ = other.address_;
  }
  return *this;
}

void IpFilterGuard::release() noexcept {
  if (!filter_) return;
  {
    const std::lock_guard lock(filter_->mutex);
    if (auto it = filter_->entries.find(address_); it != filter_->entries.end()) {
      IpFilter::Node& node = it->second;
      if (node.entry.active > 0) {
        --node.entry.active;
        if (node.entry.active == 0) filter_->touch(node);
      }
    }
  }
  filter_.reset();
}

// ---------------------------------------------------------------- the filter

std::shared_ptr<IpFilter> create_ip_filter(IpFilterConfig config, IpFilterClock clock, std::size_t max_entries) {
  return std::make_shared<IpFilter>(std::move(config), std::move(clock), max_entries);
}

Expected<IpFilterGuard, IpFilterRefusal> check_ip_filter(const std::shared_ptr<IpFilter>& filter,
                                                         const IpAddress& peer,
                                                         const std::optional<IpAddress>& forwarded) {
  IpAddress client = peer;
  {
    const std::lock_guard lock(filter->mutex);
    const IpFilterConfig& config = filter->config;
    const auto chosen = client_address(config, peer, forwarded);
    if (!chosen) return Unexpected<IpFilterRefusal>{IpFilterRefusal::NoForwardedAddr};
    client = *chosen;

    filter->maintain(filter->clock());

    IpFilter::Node& node = filter->find_or_create(client);
    IpFilterEntry& entry = node.entry;
    if (entry.banned) {
      filter->touch(node);
      return Unexpected<IpFilterRefusal>{IpFilterRefusal::RecentConnectionsBanned};
    }
    if (entry.recent < std::numeric_limits<std::int32_t>::max()) ++entry.recent;
    if (entry.recent <= config.recent_connections_per_addr_limit) {
      if (entry.active < config.active_connections_per_addr_limit) {
        ++entry.active;
        filter->touch(node);
        return IpFilterGuard(filter, client);
      }
      filter->touch(node);
      return Unexpected<IpFilterRefusal>{IpFilterRefusal::ActiveConnectionsPerAddrLimit};
    }
    entry.banned = true;
    filter->touch(node);
  }
  VLOG_WARN(kIpFilterLogTarget, "IP banned: {}", to_string(client));
  return Unexpected<IpFilterRefusal>{IpFilterRefusal::RecentConnectionsBanned};
}

namespace {

// Counts one wrong guess of the kind `member` names against the client
// address; logs the ban it brings about.
WrongGuessNote count_wrong_guess(const std::shared_ptr<IpFilter>& filter, const IpAddress& peer,
                                 const std::optional<IpAddress>& forwarded, WrongGuesses IpFilterEntry::*member,
                                 const IpFilter::GuessRules IpFilter::*rules_member, std::string_view banned_for) {
  WrongGuessNote note;
  IpAddress client = peer;
  {
    const std::lock_guard lock(filter->mutex);
    const IpFilter::GuessRules& rules = (*filter).*rules_member;
    client = client_address(filter->config, peer, forwarded).value_or(peer);
    const auto now = filter->clock();
    filter->maintain(now);
    IpFilter::Node& node = filter->find_or_create(client);
    WrongGuesses& guesses = node.entry.*member;
    if (guesses.count == 0 || now - guesses.window_start >= rules.window) {
      guesses.window_start = now;
      guesses.count = 0;
    }
    if (guesses.count < std::numeric_limits<std::uint32_t>::max()) ++guesses.count;
    if (guesses.unlogged < std::numeric_limits<std::uint32_t>::max()) ++guesses.unlogged;
    note.count = guesses.unlogged;
    if (!guesses.logged || now - *guesses.logged >= rules.log_every) {
      note.log = true;
      guesses.logged = now;
      guesses.unlogged = 0;
    }
    const bool banned_now = guesses.count >= rules.limit && !(guesses.ban_until && now < *guesses.ban_until);
    if (banned_now) {
      guesses.ban_until = now + rules.ban;
      guesses.count = 0;
    }
    filter->touch(node);
    if (!banned_now) return note;
  }
  VLOG_WARN(kIpFilterLogTarget, "IP banned for {}: {}", banned_for, to_string(client));
  return note;
}

bool guess_banned(const std::shared_ptr<IpFilter>& filter, const IpAddress& peer,
                  const std::optional<IpAddress>& forwarded, WrongGuesses IpFilterEntry::*member) {
  const std::lock_guard lock(filter->mutex);
  const IpAddress client = client_address(filter->config, peer, forwarded).value_or(peer);
  const auto it = filter->entries.find(client);
  if (it == filter->entries.end()) return false;
  const WrongGuesses& guesses = it->second.entry.*member;
  return guesses.ban_until && filter->clock() < *guesses.ban_until;
}

}  // namespace

WrongTicketNote ip_filter_wrong_ticket(const std::shared_ptr<IpFilter>& filter, const IpAddress& peer,
                                       const std::optional<IpAddress>& forwarded) {
  return count_wrong_guess(filter, peer, forwarded, &IpFilterEntry::tickets, &IpFilter::tickets, "wrong tickets");
}

bool ip_filter_ticket_banned(const std::shared_ptr<IpFilter>& filter, const IpAddress& peer,
                             const std::optional<IpAddress>& forwarded) {
  return guess_banned(filter, peer, forwarded, &IpFilterEntry::tickets);
}

WrongGuessNote ip_filter_wrong_secret(const std::shared_ptr<IpFilter>& filter, const IpAddress& peer,
                                      const std::optional<IpAddress>& forwarded) {
  return count_wrong_guess(filter, peer, forwarded, &IpFilterEntry::secrets, &IpFilter::secrets, "wrong secrets");
}

bool ip_filter_secret_banned(const std::shared_ptr<IpFilter>& filter, const IpAddress& peer,
                             const std::optional<IpAddress>& forwarded) {
  return guess_banned(filter, peer, forwarded, &IpFilterEntry::secrets);
}

std::optional<IpFilterEntry> ip_filter_entry(const IpFilter& filter, const IpAddress& address) {
  const std::lock_guard lock(filter.mutex);
  const auto it = filter.entries.find(address);
  if (it == filter.entries.end()) return std::nullopt;
  return it->second.entry;
}

std::size_t ip_filter_entry_count(const IpFilter& filter) {
  const std::lock_guard lock(filter.mutex);
  return filter.entries.size();
}

}  // namespace velmoran::modules::network

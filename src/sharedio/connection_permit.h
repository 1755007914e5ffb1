#pragma once
// What the connections of one web server share, and one connection's place
// among them, held for as long as the connection's socket lives: by its HTTP
// session, and after a WebSocket upgrade by the upgraded connection.
//
// Places: at most so many connections at once, and so many from one client
// address. An HTTP connection waiting for its next request says so (it is
// idle); when every place is taken, the connection idle the longest is told
// to close and its place goes to the newcomer at once, so a table full of
// idle keep-alives never keeps a client out. An upgraded WebSocket is never
// idle in this sense and is never closed for a newcomer.
//
// Held bytes: request bytes read but not yet handled and answer bytes not yet
// sent, counted per connection, per client address and for the whole server.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmoran::sharedio {

// The bytes a connection, the connections of its client address and all the
// server's connections may hold at once.
struct HeldBudgets {
  std::size_t connection = 0;
  std::size_t address = 0;
  std::size_t in_all = 0;
};

struct ServerShares {
  using Clock = std::chrono::steady_clock;

  struct AddressShare {
    std::size_t connections = 0;
    std::size_t held = 0;
  };

  // One connection's place.
  struct Place {
    std::string address;  // "" when not counted by address
    std::size_t held = 0;
    bool idle = false;
    Clock::time_point idle_since{};
    // While idle: ends the connection. Called from any thread, without the lock.
    std::function<void()> close;
    std::list<Place*>::iterator in_idle_order{};
    bool told_to_close = false;  // the connection is to end as soon as it can
    bool handed_over = false;    // its place (and address share) went to a newcomer
  };

  std::mutex mutex;  // guards what follows
  std::size_t open = 0;
  std::size_t held = 0;
  std::map<std::string, AddressShare> by_address;
  std::list<Place*> idle_order;  // the idle connections, the one idle the longest first

  // Tells every connection idle since before `since` to close (their places
  // are given back as they end); how many were told.
  std::size_t close_idle_since(Clock::time_point since) {
    std::vector<std::function<void()>> closers;
    {
      std::lock_guard lock(mutex);
      while (!idle_order.empty() && idle_order.front()->idle_since < since) {
        closers.push_back(take_idle_locked(*idle_order.front()));
      }
    }
    for (auto& close : closers) {
      if (close) close();
    }
    return closers.size();
  }

  // The next calls run with the lock held.

  // Takes an idle place out of the idle order and tells it to close: its closer.
  std::function<void()> take_idle_locked(Place& place) {
    idle_order.erase(place.in_idle_order);
    place.idle = false;
    place.told_to_close = true;
    return std::exchange(place.close, nullptr);
  }

  // Drops the record of an address that holds nothing any more.
  void forget_if_empty_locked(const std::string& address) {
    const auto it = by_address.find(address);
    if (it != by_address.end() && it->second.connections == 0 && it->second.held == 0) by_address.erase(it);
  }
};

class ConnectionPermit {
 public:
  ConnectionPermit() = default;

  // A place for a connection from `address` ("" for one not counted by
  // address), or nothing when `max_per_address` connections come from that
  // address, or `max_open` are open and none of them is idle. When all are
  // open, the longest idle one is told to close and its place is this one's.
  static std::optional<ConnectionPermit> admit(std::shared_ptr<ServerShares> shares, std::string address,
                                               std::size_t max_open, std::size_t max_per_address) {
    std::function<void()> evicted;
    auto place = std::make_unique<ServerShares::Place>();
    place->address = address;
    {
      std::lock_guard lock(shares->mutex);
      if (!address.empty()) {
        const auto it = shares->by_address.find(address);
        const std::size_t from_address = it == shares->by_address.end() ? 0 : it->second.connections;
        if (from_address >= max_per_address) return std::nullopt;
      }
      if (shares->open >= max_open) {
        if (shares->idle_order.empty()) return std::nullopt;
        ServerShares::Place& victim = *shares->idle_order.front();
        evicted = shares->take_idle_locked(victim);
        victim.handed_over = true;
        if (!victim.address.empty()) {
          --shares->by_address[victim.address].connections;
          shares->forget_if_empty_locked(victim.address);
        }
        --shares->open;
      }
      if (!address.empty()) ++shares->by_address[address].connections;
      ++shares->open;
    }
    if (evicted) evicted();
    return ConnectionPermit(std::move(shares), std::move(place));
  }

  // The connection waits for its next request (or its first): it may be told
  // to close, through `close`, for a newcomer or for being idle too long.
  // False, registering nothing, when it has been told to close already.
  bool wait_idle(std::function<void()> close) {
    if (!shares_) return true;
    std::lock_guard lock(shares_->mutex);
    if (place_->told_to_close) return false;
    if (place_->idle) shares_->idle_order.erase(place_->in_idle_order);
    place_->idle = true;
    place_->idle_since = ServerShares::Clock::now();
    place_->close = std::move(close);
    place_->in_idle_order = shares_->idle_order.insert(shares_->idle_order.end(), place_.get());
    return true;
  }

  // The connection has work again. False when it was told to close while it
  // waited (its closer may still be on its way): it is to end now.
  bool end_idle() {
    if (!shares_) return true;
    std::function<void()> dropped;
    std::lock_guard lock(shares_->mutex);
    if (place_->idle) {
      shares_->idle_order.erase(place_->in_idle_order);
      place_->idle = false;
      dropped = std::exchange(place_->close, nullptr);
    }
    return !place_->told_to_close;
  }

  // Counts `n` more held bytes; false, counting nothing, when the connection,
  // its address or the server would then hold more than its budget. A permit
  // of no server counts nothing and refuses nothing.
  bool hold(std::size_t n, const HeldBudgets& budgets) {
    if (!shares_) return true;
    std::lock_guard lock(shares_->mutex);
    ServerShares::AddressShare* share = place_->address.empty() ? nullptr : &shares_->by_address[place_->address];
    const auto fits = [n](std::size_t used, std::size_t budget) { return n <= budget && used <= budget - n; };
    if (!fits(place_->held, budgets.connection) || !fits(shares_->held, budgets.in_all) ||
        (share && !fits(share->held, budgets.address))) {
      return false;
    }
    add_locked(share, n);
    return true;
  }

  // Counts an answer of `n` bytes about to be sent. As `hold`, except that an
  // answer larger than what is left of the connection's or the address's
  // budget still goes when less than half of that budget is in use: an
  // answer larger than a whole budget is sent, alone, rather than never. The
  // server's budget holds strictly, so that no one client's answer takes
  // all of it. An empty answer always goes.
  bool hold_answer(std::size_t n, const HeldBudgets& budgets) {
    if (!shares_ || n == 0) return true;
    std::lock_guard lock(shares_->mutex);
    ServerShares::AddressShare* share = place_->address.empty() ? nullptr : &shares_->by_address[place_->address];
    const auto fits = [n](std::size_t used, std::size_t budget) { return n <= budget && used <= budget - n; };
    const auto goes = [&](std::size_t used, std::size_t budget) { return fits(used, budget) || used < budget / 2; };
    if (!goes(place_->held, budgets.connection) || !fits(shares_->held, budgets.in_all) ||
        (share && !goes(share->held, budgets.address))) {
      return false;
    }
    add_locked(share, n);
    return true;
  }

  // Whether the connection or its address holds its whole budget: a new
  // request is then refused until the client has taken some of its answers.
  bool own_budget_used_up(const HeldBudgets& budgets) const {
    if (!shares_) return false;
    std::lock_guard lock(shares_->mutex);
    if (place_->held >= budgets.connection) return true;
    if (place_->address.empty()) return false;
    const auto it = shares_->by_address.find(place_->address);
    return it != shares_->by_address.end() && it->second.held >= budgets.address;
  }

  // Gives back `n` bytes this connection counted.
  void release_held(std::size_t n) {
    if (!shares_ || n == 0) return;
    std::lock_guard lock(shares_->mutex);
    release_locked(n);
  }

  ~ConnectionPermit() { release(); }
  ConnectionPermit(ConnectionPermit&& other) noexcept = default;
  ConnectionPermit& operator=(ConnectionPermit&& other) noexcept {
    if (this != &other) {
      release();
      shares_ = std::move(other.shares_);
      place_ = std::move(other.place_);
    }
    return *this;
  }
  ConnectionPermit(const ConnectionPermit&) = delete;
  ConnectionPermit& operator=(const ConnectionPermit&) = delete;

 private:
  ConnectionPermit(std::shared_ptr<ServerShares> shares, std::unique_ptr<ServerShares::Place> place)
      : shares_(std::move(shares)), place_(std::move(place)) {}

  void add_locked(ServerShares::AddressShare* share, std::size_t n) {
    place_->held += n;
    shares_->held += n;
    if (share) share->held += n;
  }

  void release_locked(std::size_t n) {
    n = std::min(n, place_->held);
    place_->held -= n;
    shares_->held -= n;
    if (!place_->address.empty()) {
      shares_->by_address[place_->address].held -= n;
      shares_->forget_if_empty_locked(place_->address);
    }
  }

  // Gives the place back, with whatever bytes it still holds.
  void release() {
    if (!shares_) return;
    {
      std::lock_guard lock(shares_->mutex);
      release_locked(place_->held);
      if (place_->idle) shares_->idle_order.erase(place_->in_idle_order);
      if (!place_->handed_over) {
        if (!place_->address.empty()) {
          --shares_->by_address[place_->address].connections;
          shares_->forget_if_empty_locked(place_->address);
        }
        --shares_->open;
      }
    }
    shares_.reset();
    place_.reset();
  }

  std::shared_ptr<ServerShares> shares_;
  std::unique_ptr<ServerShares::Place> place_;
};

}  // namespace velmoran::sharedio

#pragma once
// What the connections of one web server share, and one connection's place
// among them, held for as long as the connection's socket lives: by its HTTP
// session, and after a WebSocket upgrade by the upgraded connection.
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace velmoran::sharedio {

struct ServerShares {
  std::atomic<std::size_t> open{0};
  // Request bytes (decoded HTTP/2 headers and bodies) that the open streams
  // of every connection hold together.
  std::atomic<std::size_t> held_request_bytes{0};
  std::mutex mutex;                                // guards by_address
  std::map<std::string, std::size_t> by_address;  // open connections per counted peer address

  // Counts `n` more held bytes; false, counting nothing, when the total would pass `limit`.
  bool hold(std::size_t n, std::size_t limit) {
    std::size_t now = held_request_bytes.load();
    do {
      if (n > limit || now > limit - n) return false;
    } while (!held_request_bytes.compare_exchange_weak(now, now + n));
    return true;
  }
  void release(std::size_t n) { held_request_bytes.fetch_sub(n); }
};

class ConnectionPermit {
 public:
  ConnectionPermit() = default;

  // A place for a connection from `address` ("" for one not counted by
  // address), or nothing when `max_open` connections are open or
  // `max_per_address` of them come from that address.
  static std::optional<ConnectionPermit> admit(std::shared_ptr<ServerShares> shares, std::string address,
                                               std::size_t max_open, std::size_t max_per_address) {
    {
      std::lock_guard lock(shares->mutex);
      if (shares->open.load() >= max_open) return std::nullopt;
      if (!address.empty()) {
        std::size_t& from_address = shares->by_address[address];
        if (from_address >= max_per_address) {
          if (from_address == 0) shares->by_address.erase(address);
          return std::nullopt;
        }
        ++from_address;
      }
      shares->open.fetch_add(1);
    }
    return ConnectionPermit(std::move(shares), std::move(address));
  }

  ~ConnectionPermit() { release(); }
  ConnectionPermit(ConnectionPermit&& other) noexcept
      : shares_(std::move(other.shares_)), address_(std::move(other.address_)) {}
  ConnectionPermit& operator=(ConnectionPermit&& other) noexcept {
    if (this != &other) {
      release();
      shares_ = std::move(other.shares_);
      address_ = std::move(other.address_);
    }
    return *this;
  }
  ConnectionPermit(const ConnectionPermit&) = delete;
  ConnectionPermit& operator=(const ConnectionPermit&) = delete;

  // What this connection shares with the server's others; null for a permit
  // of no server (a default one).
  ServerShares* shares() const { return shares_.get(); }

 private:
  ConnectionPermit(std::shared_ptr<ServerShares> shares, std::string address)
      : shares_(std::move(shares)), address_(std::move(address)) {}

  void release() {
    if (!shares_) return;
    {
      std::lock_guard lock(shares_->mutex);
      if (!address_.empty()) {
        const auto it = shares_->by_address.find(address_);
        if (it != shares_->by_address.end() && --it->second == 0) shares_->by_address.erase(it);
      }
      shares_->open.fetch_sub(1);
    }
    shares_.reset();
  }

  std::shared_ptr<ServerShares> shares_;
  std::string address_;
};

}  // namespace velmoran::sharedio

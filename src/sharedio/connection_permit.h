#pragma once
// What the connections of one web server share, and one connection's place
// among them, held for as long as the connection's socket lives: by its HTTP
// session, and after a WebSocket upgrade by the upgraded connection.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace velmoran::sharedio {

struct ServerShares {
  struct AddressShare {
    std::size_t connections = 0;
    std::size_t held_request_bytes = 0;
  };

  std::mutex mutex;  // guards what follows
  std::size_t open = 0;
  // Request bytes (decoded HTTP/2 headers and bodies) that the open streams
  // of every connection hold together, and those of each counted address.
  std::size_t held_request_bytes = 0;
  std::map<std::string, AddressShare> by_address;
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
      if (shares->open >= max_open) return std::nullopt;
      if (!address.empty()) {
        auto& share = shares->by_address[address];
        if (share.connections >= max_per_address) {
          if (share.connections == 0) shares->by_address.erase(address);
          return std::nullopt;
        }
        ++share.connections;
      }
      ++shares->open;
    }
    return ConnectionPermit(std::move(shares), std::move(address));
  }

  // Counts `n` more request bytes held by this connection; false, counting
  // nothing, when all connections together would hold more than `in_all`,
  // or those of this connection's address more than `per_address`. A permit
  // of no server counts nothing and refuses nothing.
  bool hold(std::size_t n, std::size_t in_all, std::size_t per_address) {
    if (!shares_) return true;
    std::lock_guard lock(shares_->mutex);
    if (n > in_all || shares_->held_request_bytes > in_all - n) return false;
    ServerShares::AddressShare* share = nullptr;
    if (!address_.empty()) {
      share = &shares_->by_address[address_];
      if (n > per_address || share->held_request_bytes > per_address - n) return false;
      share->held_request_bytes += n;
    }
    shares_->held_request_bytes += n;
    return true;
  }
  // Gives back `n` bytes this connection counted with hold.
  void release_held(std::size_t n) {
    if (!shares_ || n == 0) return;
    std::lock_guard lock(shares_->mutex);
    shares_->held_request_bytes -= n;
    if (!address_.empty()) shares_->by_address[address_].held_request_bytes -= n;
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

 private:
  ConnectionPermit(std::shared_ptr<ServerShares> shares, std::string address)
      : shares_(std::move(shares)), address_(std::move(address)) {}

  // Gives the place back; the holder has given back its held bytes first.
  void release() {
    if (!shares_) return;
    {
      std::lock_guard lock(shares_->mutex);
      if (!address_.empty()) {
        const auto it = shares_->by_address.find(address_);
        if (it != shares_->by_address.end() && --it->second.connections == 0) shares_->by_address.erase(it);
      }
      --shares_->open;
    }
    shares_.reset();
  }

  std::shared_ptr<ServerShares> shares_;
  std::string address_;
};

}  // namespace velmoran::sharedio

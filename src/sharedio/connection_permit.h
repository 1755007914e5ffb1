#pragma once
// One place among the web server's open connections, held for as long as
// the connection's socket lives: by its HTTP session, and after a WebSocket
// upgrade by the upgraded connection.
#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

namespace velmoran::sharedio {

class ConnectionPermit {
 public:
  ConnectionPermit() = default;
  // Counts one more connection in `open`.
  explicit ConnectionPermit(std::shared_ptr<std::atomic<std::size_t>> open) : open_(std::move(open)) {
    if (open_) open_->fetch_add(1);
  }
  ~ConnectionPermit() { release(); }
  ConnectionPermit(ConnectionPermit&& other) noexcept : open_(std::move(other.open_)) {}
  ConnectionPermit& operator=(ConnectionPermit&& other) noexcept {
    if (this != &other) {
      release();
      open_ = std::move(other.open_);
    }
    return *this;
  }
  ConnectionPermit(const ConnectionPermit&) = delete;
  ConnectionPermit& operator=(const ConnectionPermit&) = delete;

 private:
  void release() {
    if (open_) open_->fetch_sub(1);
    open_.reset();
  }

  std::shared_ptr<std::atomic<std::size_t>> open_;
};

}  // namespace velmoran::sharedio

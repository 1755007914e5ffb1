#pragma once
// A stream layer under a WebSocket that watches the frame headers of the
// bytes it reads and fails the read of a frame announcing a payload over the
// limit, before any of that payload is buffered. Beast limits whole messages
// only; this adds the per-frame limit.
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_prefix.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace velmoran::sharedio {

// Follows RFC 6455 frame boundaries through a byte stream.
class FrameHeaderTracker {
 public:
  explicit FrameHeaderTracker(std::uint64_t max_payload) : max_payload_(max_payload) {}

  // Feeds received bytes; false once a frame's payload length exceeds the limit.
  bool feed(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      if (payload_left_ > 0) {
        const std::uint64_t take = std::min<std::uint64_t>(payload_left_, size);
        payload_left_ -= take;
        data += take;
        size -= static_cast<std::size_t>(take);
        continue;
      }
      header_[header_size_++] = *data++;
      --size;
      if (header_size_ < 2) continue;
      const bool masked = (header_[1] & 0x80) != 0;
      const std::uint8_t len7 = header_[1] & 0x7F;
      const std::size_t extended = len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
      const std::size_t needed = 2 + extended + (masked ? 4 : 0);
      if (header_size_ < needed) continue;
      std::uint64_t length = len7;
      if (extended > 0) {
        length = 0;
        for (std::size_t i = 0; i < extended; ++i) length = (length << 8) | header_[2 + i];
      }
      if (length > max_payload_) return false;
      payload_left_ = length;
      header_size_ = 0;
    }
    return true;
  }

 private:
  std::uint64_t max_payload_;
  std::array<std::uint8_t, 14> header_{};
  std::size_t header_size_ = 0;
  std::uint64_t payload_left_ = 0;
};

template <class NextLayer>
class FrameLimitStream {
 public:
  using executor_type = typename NextLayer::executor_type;

  FrameLimitStream(NextLayer next, std::uint64_t max_frame_payload)
      : next_(std::move(next)), tracker_(max_frame_payload) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  NextLayer& next_layer() noexcept { return next_; }
  const NextLayer& next_layer() const noexcept { return next_; }

  template <class MutableBufferSequence, class ReadHandler>
  auto async_read_some(const MutableBufferSequence& buffers, ReadHandler&& handler) {
    return boost::asio::async_initiate<ReadHandler, void(boost::system::error_code, std::size_t)>(
        [this](auto completion, const MutableBufferSequence& target) {
          auto executor = boost::asio::get_associated_executor(completion, next_.get_executor());
          next_.async_read_some(
              target, boost::asio::bind_executor(executor, [this, target, completion = std::move(completion)](
                                                                 boost::system::error_code ec, std::size_t n) mutable {
                if (!ec && !inspect(target, n)) ec = boost::beast::websocket::error::buffer_overflow;
                std::move(completion)(ec, n);
              }));
        },
        handler, buffers);
  }

  template <class ConstBufferSequence, class WriteHandler>
  auto async_write_some(const ConstBufferSequence& buffers, WriteHandler&& handler) {
    return next_.async_write_some(buffers, std::forward<WriteHandler>(handler));
  }

 private:
  template <class MutableBufferSequence>
  bool inspect(const MutableBufferSequence& buffers, std::size_t n) {
    for (const auto& buffer : boost::beast::buffers_prefix(n, buffers)) {
      const boost::asio::const_buffer b(buffer);
      if (!tracker_.feed(static_cast<const std::uint8_t*>(b.data()), b.size())) return false;
    }
    return true;
  }

  NextLayer next_;
  FrameHeaderTracker tracker_;
};

template <class NextLayer>
void teardown(boost::beast::role_type role, FrameLimitStream<NextLayer>& stream, boost::system::error_code& ec) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}

template <class NextLayer, class TeardownHandler>
void async_teardown(boost::beast::role_type role, FrameLimitStream<NextLayer>& stream, TeardownHandler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<TeardownHandler>(handler));
}

}  // namespace velmoran::sharedio

#pragma once
// The layer between a server's WebSocket stream and its socket that watches
// the frames a client sends. The WebSocket layer reads through empty frames
// of a message without returning to its caller, so a caller that counts the
// bytes of a message cannot see a message made of endless empty
// continuations. This layer counts the data frames of each message as their
// headers arrive and, at the first frame over the limit, marks that frame
// final before the WebSocket layer parses it: the message ends there, and the
// caller, told which message it was, cuts it like a message of too many bytes.
#include <boost/asio/associated_allocator.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/handler_alloc_hook.hpp>
#include <boost/asio/handler_continuation_hook.hpp>
#include <boost/asio/handler_invoke_hook.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace velmoran::sharedio {

// The frame headers of one direction of a WebSocket connection, parsed as
// they go by (RFC 6455 section 5.2). Counts data messages and their frames.
class FrameCounter {
 public:
  // More data frames than this in one message: that message is cut. 0: no limit.
  void limit_frames(std::size_t frames) { max_frames_ = frames; }

  // Data messages whose first frame has gone by.
  std::uint64_t messages_started() const { return messages_started_; }
  // The number (counted from 1, in order) of the message cut for its frames; 0 when none was.
  std::uint64_t cut_message() const { return cut_message_; }

  // Reads `size` received bytes; may set the final bit of the frame header
  // that passes the limit, in place.
  void observe(std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
      if (payload_left_ > 0) {
        const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(payload_left_, size - at));
        at += skip;
        payload_left_ -= skip;
        continue;
      }
      if (have_ == 0) frame_starts(bytes[at]);
      header_[have_++] = bytes[at++];
      if (have_ == 2) {
        const unsigned length7 = header_[1] & 0x7f;
        need_ = 2 + (length7 == 126 ? 2 : length7 == 127 ? 8 : 0) + ((header_[1] & 0x80) != 0 ? 4 : 0);
      }
      if (have_ >= 2 && have_ == need_) {
        const unsigned length7 = header_[1] & 0x7f;
        std::uint64_t length = length7;
        if (length7 >= 126) {
          length = 0;
          const std::size_t bytes_of_length = length7 == 126 ? 2 : 8;
          for (std::size_t i = 0; i < bytes_of_length; ++i) length = (length << 8) | header_[2 + i];
        }
        payload_left_ = length;
        have_ = 0;
      }
    }
  }

 private:
  void frame_starts(std::uint8_t& first) {
    const unsigned opcode = first & 0x0f;
    if ((opcode & 0x08) != 0) return;  // a control frame, between the frames of a message
    if (opcode != 0) {
      ++messages_started_;
      frames_ = 0;
    }
    ++frames_;
    if (max_frames_ != 0 && frames_ > max_frames_ && cut_message_ == 0) {
      first |= 0x80;
      cut_message_ = messages_started_;
    }
  }

  std::size_t max_frames_ = 0;
  std::uint64_t messages_started_ = 0;
  std::uint64_t cut_message_ = 0;
  std::size_t frames_ = 0;  // of the message under way
  std::array<std::uint8_t, 14> header_{};
  std::size_t have_ = 0;  // header bytes of the current frame seen
  std::size_t need_ = 2;  // its header's length, known from its second byte
  std::uint64_t payload_left_ = 0;
};

// `Next` (a socket) with the client's frames watched on the way in.
template <class Next>
class FrameWatch {
 public:
  using executor_type = typename Next::executor_type;
  using next_layer_type = Next;

  explicit FrameWatch(Next next) : next_(std::move(next)) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  Next& next_layer() noexcept { return next_; }
  const Next& next_layer() const noexcept { return next_; }
  FrameCounter& frames() noexcept { return frames_; }
  const FrameCounter& frames() const noexcept { return frames_; }

  template <class MutableBuffers, class Handler>
  auto async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    return boost::asio::async_initiate<Handler, void(boost::system::error_code, std::size_t)>(
        [this](auto&& inner, const MutableBuffers& into) {
          next_.async_read_some(into, Watched<std::decay_t<decltype(inner)>, MutableBuffers>{
                                          std::forward<decltype(inner)>(inner), next_.get_executor(), &frames_, into});
        },
        handler, buffers);
  }

  template <class ConstBuffers, class Handler>
  auto async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    return next_.async_write_some(buffers, std::forward<Handler>(handler));
  }

 private:
  // The read's own handler, run first with the bytes read; it keeps the
  // executor and allocator of the handler it wraps.
  template <class Inner, class MutableBuffers>
  struct Watched {
    Inner inner;
    typename Next::executor_type io_executor;
    FrameCounter* frames;
    MutableBuffers buffers;

    using executor_type = boost::asio::associated_executor_t<Inner, typename Next::executor_type>;
    using allocator_type = boost::asio::associated_allocator_t<Inner>;
    executor_type get_executor() const noexcept { return boost::asio::get_associated_executor(inner, io_executor); }
    allocator_type get_allocator() const noexcept { return boost::asio::get_associated_allocator(inner); }

    // Asio's older hooks, as the wrapped handler answers them: a read that
    // continues a composed operation is scheduled as one, and the operation's
    // memory comes from where the wrapped handler's does.
    friend bool asio_handler_is_continuation(Watched* self) {
      using boost::asio::asio_handler_is_continuation;
      return asio_handler_is_continuation(std::addressof(self->inner));
    }
    friend boost::asio::asio_handler_allocate_is_deprecated asio_handler_allocate(std::size_t size, Watched* self) {
      using boost::asio::asio_handler_allocate;
      return asio_handler_allocate(size, std::addressof(self->inner));
    }
    friend boost::asio::asio_handler_deallocate_is_deprecated asio_handler_deallocate(void* memory, std::size_t size,
                                                                                       Watched* self) {
      using boost::asio::asio_handler_deallocate;
      return asio_handler_deallocate(memory, size, std::addressof(self->inner));
    }
    template <class Function>
    friend boost::asio::asio_handler_invoke_is_deprecated asio_handler_invoke(Function&& function, Watched* self) {
      using boost::asio::asio_handler_invoke;
      return asio_handler_invoke(function, std::addressof(self->inner));
    }

    void operator()(boost::system::error_code ec, std::size_t n) {
      std::size_t left = n;
      const auto end = boost::asio::buffer_sequence_end(buffers);
      for (auto it = boost::asio::buffer_sequence_begin(buffers); left > 0 && it != end; ++it) {
        const boost::asio::mutable_buffer piece = *it;
        const std::size_t size = std::min(left, piece.size());
        frames->observe(static_cast<std::uint8_t*>(piece.data()), size);
        left -= size;
      }
      std::move(inner)(ec, n);
    }
  };
  Next next_;
  FrameCounter frames_;
};

// The closing handshake tears down the socket under the watch.
template <class Next>
void teardown(boost::beast::role_type role, FrameWatch<Next>& stream, boost::system::error_code& ec) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}

template <class Next, class Handler>
void async_teardown(boost::beast::role_type role, FrameWatch<Next>& stream, Handler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

}  // namespace velmoran::sharedio

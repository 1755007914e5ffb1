#include "sharedio/codec.h"

#include <utility>  // before Boost.Asio: 1.74's awaitable.hpp needs std::exchange

#include <boost/asio/error.hpp>

#include <atomic>

#include "sharedio/codec_asio.h"

namespace velmoran::sharedio {

namespace {

class CodecCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "velmoran_sharedio::codec"; }
  std::string message(int code) const override {
    switch (static_cast<CodecError>(code)) {
      case CodecError::RuntimeShuttingDown: return "the runtime is shutting down";
      case CodecError::WriteZero: return "failed to write the buffered data: zero bytes written";
    }
    return "unknown codec error";
  }
};

class TcpFramedStream final : public FramedStream {
 public:
  explicit TcpFramedStream(boost::asio::ip::tcp::socket socket) : socket_(std::move(socket)) {
    boost::system::error_code ec;
    socket_.non_blocking(true, ec);
  }

  Writability poll_writable(const Waker& waker) override {
    if (state_->shutting_down) return Writability::ShuttingDown;
    if (!state_->blocked) return Writability::Ready;
    wake_when_writable(waker);
    return Writability::NotNow;
  }

  std::size_t write(std::span<const std::uint8_t> bytes, std::error_code& error) override {
    boost::system::error_code ec;
    const auto n = socket_.write_some(boost::asio::buffer(bytes.data(), bytes.size()), ec);
    if (ec == boost::asio::error::would_block || ec == boost::asio::error::try_again) {
      state_->blocked = true;
      error = std::make_error_code(std::errc::operation_would_block);
      return 0;
    }
    if (ec) {
      error = std::error_code(ec.value(), std::system_category());
      return 0;
    }
    error.clear();
    return n;
  }

  void wake_when_writable(const Waker& waker) override {
    socket_.async_wait(boost::asio::ip::tcp::socket::wait_write,
                       [state = state_, waker](const boost::system::error_code& ec) {
                         state->blocked = false;
                         // An aborted wait: the socket or the runtime is going away.
                         if (ec == boost::asio::error::operation_aborted) state->shutting_down = true;
                         if (waker) waker();
                       });
  }

 private:
  boost::asio::ip::tcp::socket socket_;
  struct State {
    bool blocked = false;
    bool shutting_down = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

const std::error_category& codec_error_category() {
  static const CodecCategory category;
  return category;
}

std::error_code make_error_code(CodecError error) { return {static_cast<int>(error), codec_error_category()}; }

FlushOutcome codec_flush(FramedWriter& writer, const Waker& waker) {
  auto& buffer = writer.write_buffer;
  while (!buffer.empty()) {
    switch (writer.stream->poll_writable(waker)) {
      case Writability::Ready: break;
      case Writability::NotNow: return {FlushStatus::NotFinished, {}};
      case Writability::ShuttingDown: return {FlushStatus::Failed, make_error_code(CodecError::RuntimeShuttingDown)};
    }
    std::error_code error;
    const std::size_t n = writer.stream->write(buffer, error);
    if (error == std::errc::operation_would_block || error == std::errc::resource_unavailable_try_again) {
      writer.stream->wake_when_writable(waker);
      return {FlushStatus::NotFinished, {}};
    }
    if (error) return {FlushStatus::Failed, error};
    if (n == 0) return {FlushStatus::Failed, make_error_code(CodecError::WriteZero)};
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(std::min(n, buffer.size())));
  }
  return {FlushStatus::Done, {}};
}

std::unique_ptr<FramedStream> tcp_framed_stream(boost::asio::ip::tcp::socket socket) {
  return std::make_unique<TcpFramedStream>(std::move(socket));
}

}  // namespace velmoran::sharedio

#pragma once
// The framed writer of byte-stream links: frames are encoded one after
// another into the write buffer, and `codec_flush` pushes the buffered bytes
// into the stream without ever waiting.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

namespace velmoran::sharedio {

using Waker = std::function<void()>;

enum class Writability { Ready, NotNow, ShuttingDown };

// The non-blocking stream under a framed writer.
class FramedStream {
 public:
  virtual ~FramedStream() = default;
  // Ready, or NotNow after arranging for `waker` to be called once the
  // stream can take bytes, or ShuttingDown when the runtime is going away.
  virtual Writability poll_writable(const Waker& waker) = 0;
  // Writes at most bytes.size() bytes without waiting; returns how many were
  // taken, or sets `error` (std::errc::operation_would_block when full).
  virtual std::size_t write(std::span<const std::uint8_t> bytes, std::error_code& error) = 0;
  // Called after a would-block answer: wake the caller once writable.
  virtual void wake_when_writable(const Waker& waker) = 0;
};

struct FramedWriter {
  std::unique_ptr<FramedStream> stream;
  std::vector<std::uint8_t> write_buffer;  // front: the oldest unsent byte
};

enum class FlushStatus { Done, NotFinished, Failed };

struct FlushOutcome {
  FlushStatus status = FlushStatus::Done;
  std::error_code error;  // set when Failed
};

// Errors of the flush itself: the runtime shutting down and a write that
// took zero bytes (the stream is closed for writing).
const std::error_category& codec_error_category();
enum class CodecError { RuntimeShuttingDown = 1, WriteZero = 2 };
std::error_code make_error_code(CodecError error);

// Writes buffered bytes until the buffer is empty (Done), the stream can
// take no more now (NotFinished; `waker` will be called) or a write fails
// (Failed; the unsent bytes stay at the front of the buffer).
FlushOutcome codec_flush(FramedWriter& writer, const Waker& waker);

}  // namespace velmoran::sharedio

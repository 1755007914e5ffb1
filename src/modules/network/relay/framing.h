#pragma once
// The relay link's wire framing, both ways: a 4-byte big-endian payload
// length, then the payload, one codec frame of a relay message.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmoran::modules::network {

// The longest payload the link accepts from the relay. The relay protocol
// names no limit; a client's own frames are far smaller (the game kicks any
// over 4 KiB), so a longer length can only be a broken or hostile link, and
// reading it would have the server buffer whatever the prefix claims.
inline constexpr std::size_t kMaxRelayFrameBytes = std::size_t{1} << 20;

// Appends the length prefix and `frame` to `out`.
void append_relay_frame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame);

// Collects the bytes read from the link, in whatever chunks they come, and
// hands out whole frames in order.
class RelayFrameReader {
 public:
  explicit RelayFrameReader(std::size_t max_frame_bytes = kMaxRelayFrameBytes) : max_(max_frame_bytes) {}

  void feed(std::span<const std::uint8_t> bytes);

  // The next whole frame's payload; nothing while it is incomplete or once
  // an over-long length has been seen.
  std::optional<std::vector<std::uint8_t>> next();

  // The length of the first frame whose prefix passed the limit; from then
  // on the reader hands out nothing.
  std::optional<std::uint32_t> oversized() const { return oversized_; }

  // Bytes held that do not yet form a whole frame.
  std::size_t buffered() const { return buffer_.size() - start_; }

 private:
  std::size_t max_;
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;  // first byte not yet handed out
  std::optional<std::uint32_t> oversized_;
};

}  // namespace velmoran::modules::network

/*
 * Puts a four-byte big-endian length before a relay frame, and cuts received bytes back into
 * frames. One feed may complete several frames, so next has to be called until it returns nothing.
 */
#include "modules/network/relay/framing.h"

namespace velmoran::modules::network {

void append_relay_frame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame) {
  const auto n = static_cast<std::uint32_t>(frame.size());
  // Highest byte first: a frame of 300 bytes gets the prefix 00 00 01 2C.
  out.push_back(static_cast<std::uint8_t>(n >> 24));
  out.push_back(static_cast<std::uint8_t>(n >> 16));
  out.push_back(static_cast<std::uint8_t>(n >> 8));
  out.push_back(static_cast<std::uint8_t>(n));
  out.insert(out.end(), frame.begin(), frame.end());
}

void RelayFrameReader::feed(std::span<const std::uint8_t> bytes) {
  if (oversized_) return;
  // Drop what was handed out before growing, so the buffer holds at most one
  // partial frame plus the new bytes.
  if (start_ > 0) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<std::vector<std::uint8_t>> RelayFrameReader::next() {
  if (oversized_ || buffered() < 4) return std::nullopt;
  const std::uint8_t* p = buffer_.data() + start_;
  const std::uint32_t n = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
                          std::uint32_t{p[3]};
  // Judged from the prefix alone, before the body is awaited. Once oversized_ is set, feed drops
  // its input and next returns nothing.
  if (n > max_) {
    oversized_ = n;
    buffer_.clear();
    start_ = 0;
    return std::nullopt;
  }
  if (buffered() - 4 < n) return std::nullopt;
  std::vector<std::uint8_t> frame(p + 4, p + 4 + n);
  // Only the offset moves; the next feed erases the bytes.
  start_ += 4 + n;
  return frame;
}

}  // namespace velmoran::modules::network

#include "modules/network/protos/codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace velmoran::protos {

std::uint8_t frame_checksum(std::span<const std::uint8_t> bytes, std::uint8_t mask) {
  // Eight bytes per step: the masked bytes are split into four 16-bit lanes
  // of byte pairs, which cannot overflow within a block of 128 words.
  constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFull;
  const std::uint64_t mask64 = 0x0101010101010101ull * mask;
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  std::uint32_t sum = 0;
  while (n >= 8) {
    const std::size_t words = std::min<std::size_t>(n / 8, 128);
    std::uint64_t lanes = 0;
    for (std::size_t i = 0; i < words; ++i, p += 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      w ^= mask64;
      lanes += (w & kLow) + ((w >> 8) & kLow);
    }
    sum += static_cast<std::uint32_t>((lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) +
                                      (lanes >> 48));
    n -= words * 8;
  }
  for (; n > 0; --n) sum += static_cast<std::uint8_t>(*p++ ^ mask);
  return static_cast<std::uint8_t>(sum);
}

void FrameCodec::seal(std::span<std::uint8_t> frame) const {
  if (frame.size() >= 2) frame[0] = frame_checksum(frame.subspan(1), mask_);
}

Bytes FrameCodec::encode_frame(MessageType type, const ProtoMessage& message) const {
  const std::size_t body = message.compute_size();
  Bytes frame(2 + body);
  frame[1] = static_cast<std::uint8_t>(type);
  Writer w(frame.data() + 2);
  message.write_with_cached_sizes(w);
  if (w.position() != frame.data() + frame.size()) {
    // The writer and the size computation disagree: a defect of the message code.
    std::fprintf(stderr, "encode_message: %s wrote %zu bytes for a computed size of %zu\n",
                 std::string(message_type_name(type)).c_str(), static_cast<std::size_t>(w.position() - frame.data() - 2),
                 body);
    std::abort();
  }
  seal(frame);
  return frame;
}

Bytes FrameCodec::encode_message(MessageType type, std::unique_ptr<ProtoMessage> message) const {
  if (message == nullptr) {
    // No record: the frame of the type with every field at its default.
    Bytes frame{0, static_cast<std::uint8_t>(type)};
    seal(frame);
    return frame;
  }
  return encode_frame(type, *message);
}

AnyMessage FrameCodec::decode_message(std::span<const std::uint8_t> frame) const noexcept {
  if (frame.size() < 2) return {};
  if (frame_checksum(frame.subspan(1), mask_) != frame[0]) return {};
  const MessageType type = message_type_from_byte(frame[1]);
  if (type == MessageType::None) return {};
  std::unique_ptr<ProtoMessage> message = new_message(type);
  Reader r(frame.data() + 2, frame.size() - 2, kRecursionLimit);
  if (!message->merge_from(r)) return {};
  return {type, std::move(message)};
}

}  // namespace velmoran::protos

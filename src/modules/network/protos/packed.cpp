/*
 * Gathers frames into one pending PackedMessage, adding to the length list and the byte buffer in
 * step, then encodes the whole batch as a single frame.
 */
#include "modules/network/protos/packed.h"

namespace velmoran::protos {

bool PackedBatch::add_frame(std::span<const std::uint8_t> frame) {
  pending_.sizes.push_back(static_cast<std::uint32_t>(frame.size()));
  pending_.message.insert(pending_.message.end(), frame.begin(), frame.end());
  // The comparison is strict: a batch of exactly 4096 bytes keeps waiting, one of 4097 reports
  // true.
  return pending_.message.size() > kFlushBytes;
}

bool PackedBatch::add_message(const FrameCodec& codec, MessageType type, const ProtoMessage& message) {
  const std::size_t size = codec.append_frame(pending_.message, type, message);
  if (size == 0) return false;  // a refused frame (MessageType::None) is no entry
  pending_.sizes.push_back(static_cast<std::uint32_t>(size));
  return pending_.message.size() > kFlushBytes;
}

Bytes PackedBatch::take_frame(const FrameCodec& codec, Bytes buffer) {
  buffer.clear();
  codec.append_frame(buffer, pending_);
  // Cleared only after append_frame has read both lists.
  pending_.sizes.clear();
  pending_.message.clear();
  return buffer;
}

Bytes PackedBatch::take_frame(const FrameCodec& codec) { return take_frame(codec, Bytes{}); }

}  // namespace velmoran::protos

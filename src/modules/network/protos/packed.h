#pragma once
// Batching of the frames queued for one client into PackedMessage frames:
// `sizes` holds each frame's length and `message` the frames back to back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "modules/network/protos/codec.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::protos {

class PackedBatch {
 public:
  // A batch is sent once it holds more than this many bytes of frames; the
  // frame that crosses the mark stays in the batch it completes.
  static constexpr std::size_t kFlushBytes = 4096;

  // Appends one whole frame; true when the batch should now be sent.
  bool add_frame(std::span<const std::uint8_t> frame);
  // Encodes the frame of `message` under `type` straight into the batch: the
  // same bytes as add_frame(codec.encode_frame(...)) without the frame's own
  // buffer. True when the batch should now be sent.
  bool add_message(const FrameCodec& codec, MessageType type, const ProtoMessage& message);
  template <class T>
  bool add_message(const FrameCodec& codec, const T& message) {
    return add_message(codec, T::kMessageType, message);
  }
  bool empty() const { return pending_.message.empty(); }
  std::size_t byte_size() const { return pending_.message.size(); }
  std::size_t frame_count() const { return pending_.sizes.size(); }

  // The batch as one PackedMessage frame; the batch is empty afterwards.
  Bytes take_frame(const FrameCodec& codec);
  // The same frame, written over `buffer` (whose storage it reuses).
  Bytes take_frame(const FrameCodec& codec, Bytes buffer);

 private:
  PackedMessage pending_;
};

}  // namespace velmoran::protos

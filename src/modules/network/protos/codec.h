#pragma once
// The frame codec: one frame is a checksum byte, the type byte and the body of
// one message. Byte 0 is the sum modulo 256 of every later byte XOR the frame
// mask, a byte shared with the game clients and read from the settings at
// start-up (settings.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "modules/network/protos/message.h"
#include "modules/network/protos/message_type.h"

namespace velmoran::protos {

// A message with its type number, as queued for sending and kept after receipt.
// The number always names the record's own type.
struct AnyMessage {
  MessageType type = MessageType::None;
  std::unique_ptr<ProtoMessage> message;

  bool empty() const { return type == MessageType::None || message == nullptr; }

  // The record as T when the pair holds a T, else nullptr.
  template <class T>
  const T* as() const {
    return type == T::kMessageType ? message_cast<T>(message.get()) : nullptr;
  }
  template <class T>
  T* as() {
    return type == T::kMessageType ? message_cast<T>(message.get()) : nullptr;
  }
};

template <class T>
AnyMessage make_message(T message) {
  return {T::kMessageType, std::make_unique<T>(std::move(message))};
}

// The checksum of a frame's bytes from offset 1 on.
std::uint8_t frame_checksum(std::span<const std::uint8_t> bytes_after_checksum, std::uint8_t mask);

class FrameCodec {
 public:
  explicit FrameCodec(std::uint8_t mask) : mask_(mask) {}

  std::uint8_t mask() const { return mask_; }

  // The whole frame of `message` under `type`; the message is consumed. The
  // type is written as given: the caller passes the message's own type.
  // MessageType::None is never written: a caller error, stopped by an
  // assertion in debug builds; otherwise every writer here gives no bytes.
  Bytes encode_message(MessageType type, std::unique_ptr<ProtoMessage> message) const;
  Bytes encode_message(AnyMessage message) const {
    Bytes frame;
    encode_message(message, frame);
    return frame;
  }
  // The same frame written over `out`, whose storage it reuses.
  void encode_message(const AnyMessage& message, Bytes& out) const;
  // The same frame for a message the caller keeps (a broadcast is encoded once).
  Bytes encode_frame(MessageType type, const ProtoMessage& message) const;
  template <class T>
  Bytes encode_frame(const T& message) const {
    return encode_frame(T::kMessageType, message);
  }
  // Appends the same frame to `out`, a buffer the caller keeps and reuses
  // across frames (a packed batch, a send buffer); returns the frame's length
  // (0, with nothing appended, for MessageType::None).
  std::size_t append_frame(Bytes& out, MessageType type, const ProtoMessage& message) const;
  template <class T>
  std::size_t append_frame(Bytes& out, const T& message) const {
    return append_frame(out, T::kMessageType, message);
  }

  // The frame's message, or an empty pair (type None) for a frame shorter than
  // two bytes, a checksum mismatch, a type byte past the last type or an
  // unreadable body. Reads the frame in place and keeps no reference to it.
  AnyMessage decode_message(std::span<const std::uint8_t> frame) const noexcept;

  // Fills byte 0 of a frame whose other bytes are final.
  void seal(std::span<std::uint8_t> frame) const;

 private:
  // Writes type byte, body and checksum at `frame`, which has room for the
  // `body` bytes the message's size computation gave.
  void write_frame(std::uint8_t* frame, std::size_t body, MessageType type, const ProtoMessage& message) const;

  std::uint8_t mask_;
};

}  // namespace velmoran::protos

// libFuzzer target of the frame decoder. The first input byte is the frame
// mask, the rest the frame; the frame is also tried with a corrected checksum
// so that the body readers of every type see the input. A decoded message must
// encode to a frame that decodes again and encodes to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "modules/network/protos/codec.h"

namespace {

using velmoran::protos::AnyMessage;
using velmoran::protos::Bytes;
using velmoran::protos::FrameCodec;

void check_reencoding(const FrameCodec& codec, const AnyMessage& decoded) {
  const Bytes first = codec.encode_frame(decoded.type, *decoded.message);
  const AnyMessage again = codec.decode_message(first);
  if (again.empty() || again.type != decoded.type) {
    std::fprintf(stderr, "an encoded frame of type %d does not decode\n", static_cast<int>(decoded.type));
    std::abort();
  }
  const Bytes second = codec.encode_frame(again.type, *again.message);
  if (second != first) {
    std::fprintf(stderr, "encoding is not stable for type %d\n", static_cast<int>(decoded.type));
    std::abort();
  }
  (void)decoded.message->debug_string();
  (void)decoded.message->clone();
}

void run(const FrameCodec& codec, std::span<const std::uint8_t> frame) {
  const AnyMessage decoded = codec.decode_message(frame);
  if (!decoded.empty()) check_reencoding(codec, decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const FrameCodec codec(data[0]);
  const std::span<const std::uint8_t> frame(data + 1, size - 1);
  run(codec, frame);
  if (frame.size() >= 2) {
    Bytes sealed(frame.begin(), frame.end());
    codec.seal(sealed);
    run(codec, sealed);
  }
  return 0;
}

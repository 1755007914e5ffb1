// The frame watch under a server's WebSocket stream: it follows the client's
// frame headers through any split of the bytes into reads, counts data
// messages (control frames between their frames are no part of them) and
// marks final the first frame over the limit of frames a message may have.
#include "sharedio/frame_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmoran::sharedio {
namespace frame_watch_test_cases {

using Wire = std::vector<std::uint8_t>;

// A masked client frame with `size` payload bytes.
void add_frame(Wire& wire, std::uint8_t opcode, bool fin, std::size_t size) {
  wire.push_back(static_cast<std::uint8_t>((fin ? 0x80 : 0) | opcode));
  if (size < 126) {
    wire.push_back(static_cast<std::uint8_t>(0x80 | size));
  } else if (size < 65536) {
    wire.insert(wire.end(), {0x80 | 126, static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
  } else {
    wire.push_back(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) wire.push_back(static_cast<std::uint8_t>(size >> shift));
  }
  wire.insert(wire.end(), {1, 2, 3, 4});
  // Payload bytes that look like frame headers: only the lengths tell them apart.
  wire.insert(wire.end(), size, 0x81);
}

TEST(FrameWatch, FollowsHeadersThroughAnySplitAndCutsTheFrameOverTheLimit) {
  Wire wire;
  add_frame(wire, 1, true, 3);         // message 1: text, one frame
  add_frame(wire, 2, false, 200);      // message 2: 16-bit length,
  add_frame(wire, 9, true, 4);         //   a ping between its frames,
  add_frame(wire, 0, true, 70000);     //   a continuation with a 64-bit length
  add_frame(wire, 2, false, 0);        // message 3: an empty frame and three of 5 bytes
  for (int i = 0; i < 3; ++i) add_frame(wire, 0, i == 2, 5);
  std::size_t cut_at = 0;
  for (int i = 0; i < 66; ++i) {       // message 4: 66 empty frames, none final
    if (i == 64) cut_at = wire.size();
    add_frame(wire, i == 0 ? 2 : 0, false, 0);
  }
  for (const std::size_t read_size : {wire.size(), std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    SCOPED_TRACE(read_size);
    Wire bytes = wire;
    FrameCounter counter;
    counter.limit_frames(64);
    for (std::size_t at = 0; at < bytes.size(); at += read_size) {
      counter.observe(bytes.data() + at, std::min(read_size, bytes.size() - at));
    }
    EXPECT_EQ(counter.messages_started(), 4u);
    EXPECT_EQ(counter.cut_message(), 4u);
    // The 65th frame alone is changed, and only in its final bit.
    Wire expected = wire;
    expected[cut_at] |= 0x80;
    EXPECT_EQ(bytes, expected);
  }
}

TEST(FrameWatch, WithoutALimitNothingIsCut) {
  Wire wire;
  for (int i = 0; i < 200; ++i) add_frame(wire, i == 0 ? 2 : 0, i == 199, 1);
  Wire bytes = wire;
  FrameCounter counter;
  counter.observe(bytes.data(), bytes.size());
  EXPECT_EQ(counter.messages_started(), 1u);
  EXPECT_EQ(counter.cut_message(), 0u);
  EXPECT_EQ(bytes, wire);
}

}  // namespace frame_watch_test_cases
}  // namespace velmoran::sharedio

#include "sharedio/frame_limit_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmoran::sharedio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A client frame header (masked) announcing `length` payload bytes.
Bytes header(std::uint64_t length, bool masked = true) {
  Bytes h{0x82};
  const std::uint8_t mask_bit = masked ? 0x80 : 0;
  if (length < 126) {
    h.push_back(mask_bit | static_cast<std::uint8_t>(length));
  } else if (length <= 0xFFFF) {
    h.push_back(mask_bit | 126);
    h.push_back(static_cast<std::uint8_t>(length >> 8));
    h.push_back(static_cast<std::uint8_t>(length));
  } else {
    h.push_back(mask_bit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) h.push_back(static_cast<std::uint8_t>(length >> shift));
  }
  if (masked) h.insert(h.end(), {1, 2, 3, 4});
  return h;
}

TEST(FrameHeaderTrackerTest, FramesUpToTheLimitPassAndALargerOneFailsAtItsHeader) {
  constexpr std::uint64_t kLimit = 16u << 20;
  struct Case {
    std::uint64_t length;
    bool masked;
    bool passes;
  };
  const std::vector<Case> cases = {
      {0, true, true},       {125, true, true},        {126, true, true},           {0xFFFF, false, true},
      {0x10000, true, true}, {kLimit, true, true},     {kLimit + 1, true, false},   {UINT64_MAX >> 1, false, false},
  };
  for (const auto& c : cases) {
    FrameHeaderTracker tracker(kLimit);
    // Two frames back to back, fed one byte at a time: boundaries are followed.
    Bytes stream = header(3);
    stream.insert(stream.end(), {9, 9, 9});
    const Bytes h = header(c.length, c.masked);
    stream.insert(stream.end(), h.begin(), h.end());
    bool ok = true;
    for (std::uint8_t byte : stream) ok = ok && tracker.feed(&byte, 1);
    EXPECT_EQ(ok, c.passes) << c.length;
  }
}

TEST(FrameHeaderTrackerTest, PayloadBytesAreNotMistakenForHeaders) {
  FrameHeaderTracker tracker(200);
  Bytes stream = header(130);
  // A payload full of bytes that would announce huge frames if read as headers.
  stream.insert(stream.end(), 130, 0xFF);
  const Bytes next = header(10);
  stream.insert(stream.end(), next.begin(), next.end());
  EXPECT_TRUE(tracker.feed(stream.data(), stream.size()));
}

}  // namespace
}  // namespace velmoran::sharedio

#include "utils/uuid.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>

#include "utils/panic.h"

namespace velmoran {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The operating system's random bytes, fetched a block at a time: a system
// call costs about a microsecond, and stacks are made by the dozen each tick
// (every hit that gathers, every producer emptied). One block per thread.
class OsRandomBlock {
 public:
  void take(std::array<unsigned char, 16>& bytes) {
    if (block_.size() - used_ < bytes.size()) refill();
    std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(used_), bytes.size(), bytes.begin());
    used_ += bytes.size();
  }

 private:
  void refill() {
    std::size_t filled = 0;
    while (filled < block_.size()) {
      const ssize_t got = getrandom(block_.data() + filled, block_.size() - filled, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        panic("The operating system's random source failed while making a unique identity");
      }
      filled += static_cast<std::size_t>(got);
    }
    used_ = 0;
  }

  // 64 identities' worth.
  std::array<unsigned char, 1024> block_{};
  std::size_t used_ = block_.size();
};

}  // namespace

std::string new_uuid_text() {
  thread_local OsRandomBlock block;
  std::array<unsigned char, 16> bytes;
  block.take(bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 10
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace velmoran

/*
 * Reads a file to its end and hands back its bytes only if they pass a UTF-8 check. Failed system
 * calls and malformed text both come back as an error text.
 */
#include "utils/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmoran {

std::string os_error_text(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

bool is_well_formed_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t length = 0;
    // least is the smallest code point that needs this many bytes: C0 80 decodes to 0, which is
    // below 0x80, so it is refused as overlong.
    char32_t code = 0, least = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2, code = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, code = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, code = c & 0x07, least = 0x10000;
    } else {
      return false;
    }
    // Checked before the loop reads p[1] onwards, so a sequence cut off by the end of the text is
    // refused without reading past it.
    if (std::size_t(end - p) < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

Expected<std::string> read_text_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  std::string text;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      return fail(os_error_text(error));
    }
    if (got == 0) break;
    text.append(buffer, std::size_t(got));
  }
  ::close(fd);
  if (!is_well_formed_utf8(text)) return fail("stream did not contain valid UTF-8");
  return text;
}

}  // namespace velmoran

#include "crypto/decode_data.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "modules/network/protos/wire.h"

namespace velmoran::crypto {
namespace {

constexpr const char* kCantDecode = "Can't decode data";

class Inflater {
 public:
  Inflater() { ok_ = inflateInit(&stream_) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

std::string inflate_error(const z_stream& stream, const char* fallback) {
  return std::string("Can't inflate data: ") + (stream.msg != nullptr ? stream.msg : fallback);
}

Expected<std::string> inflate_all(std::span<const std::uint8_t> bytes, std::size_t max_bytes) {
  Inflater inflater;
  if (!inflater.ok()) return fail("Can't inflate data: no memory for the decompressor");
  z_stream& stream = inflater.stream();
  std::string text;
  unsigned char chunk[16 * 1024];
  std::size_t fed = 0;
  for (;;) {
    if (stream.avail_in == 0 && fed < bytes.size()) {
      const std::size_t piece = std::min<std::size_t>(bytes.size() - fed, UINT_MAX);
      stream.next_in = const_cast<Bytef*>(bytes.data() + fed);
      stream.avail_in = static_cast<uInt>(piece);
      fed += piece;
    }
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    const int rc = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - stream.avail_out;
    if (produced > max_bytes - text.size()) return fail(kCantDecode);
    text.append(reinterpret_cast<const char*>(chunk), produced);
    if (rc == Z_STREAM_END) {
      if (stream.avail_in != 0 || fed < bytes.size()) return fail("Can't inflate data: bytes after the end of the stream");
      return text;
    }
    if (rc == Z_BUF_ERROR && stream.avail_in == 0 && fed == bytes.size()) {
      return fail("Can't inflate data: the stream ends early");
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) return fail(inflate_error(stream, "corrupt stream"));
  }
}

}  // namespace

Expected<std::string> decode_data(std::span<const std::uint8_t> bytes, std::size_t max_bytes) {
  try {
    Expected<std::string> text = inflate_all(bytes, max_bytes);
    if (!text) return text;
    if (!protos::is_valid_utf8(reinterpret_cast<const std::uint8_t*>(text->data()), text->size())) {
      return fail(kCantDecode);
    }
    return text;
  } catch (const std::bad_alloc&) {
    return fail(kCantDecode);
  }
}

}  // namespace velmoran::crypto

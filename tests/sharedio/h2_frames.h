#pragma once
// A blocking HTTP/2 client for tests that writes its frames by hand (prior
// knowledge, no TLS), so it can do what a well-behaved client library never
// does: ignore SETTINGS, leave streams open, fill header blocks with HPACK
// references. Header blocks the server sends are decoded with nghttp2's
// HPACK inflater.
#include <nghttp2/nghttp2.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::testing {

enum class H2Type : std::uint8_t { Data = 0, Headers = 1, RstStream = 3, Settings = 4, Ping = 6, GoAway = 7 };

inline constexpr std::uint8_t kH2EndStream = 0x1;
inline constexpr std::uint8_t kH2EndHeaders = 0x4;
inline constexpr std::uint8_t kH2Ack = 0x1;
inline constexpr std::string_view kH2Preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

struct H2Frame {
  H2Type type{};
  std::uint8_t flags = 0;
  std::int32_t stream = 0;
  std::string payload;

  // RST_STREAM and GOAWAY: the error code.
  std::uint32_t error_code() const {
    const std::size_t at = type == H2Type::GoAway ? 4 : 0;
    if (payload.size() < at + 4) return 0;
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 4; ++i) code = (code << 8) | static_cast<std::uint8_t>(payload[at + i]);
    return code;
  }
};

inline std::string h2_frame(H2Type type, std::uint8_t flags, std::int32_t stream, std::string_view payload) {
  std::string out;
  const auto size = static_cast<std::uint32_t>(payload.size());
  out.push_back(static_cast<char>(size >> 16));
  out.push_back(static_cast<char>(size >> 8));
  out.push_back(static_cast<char>(size));
  out.push_back(static_cast<char>(type));
  out.push_back(static_cast<char>(flags));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((stream & 0x7fffffff) >> shift));
  out.append(payload);
  return out;
}

// An HPACK integer with an N-bit prefix; `first` holds the bits above it.
inline std::string hpack_integer(std::uint64_t value, int prefix_bits, std::uint8_t first) {
  const std::uint64_t limit = (1u << prefix_bits) - 1;
  std::string out;
  if (value < limit) {
    out.push_back(static_cast<char>(first | value));
    return out;
  }
  out.push_back(static_cast<char>(first | limit));
  value -= limit;
  while (value >= 128) {
    out.push_back(static_cast<char>(0x80 | (value & 0x7f)));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
  return out;
}

inline std::string hpack_string(std::string_view text) { return hpack_integer(text.size(), 7, 0x00) + std::string(text); }

// GET `path` from the static table's :method, :scheme and a literal :path
// and :authority, none of them put into the dynamic table.
inline std::string hpack_get(std::string_view path) {
  return std::string("\x82\x86", 2) + hpack_integer(4, 4, 0x00) + hpack_string(path) + hpack_integer(1, 4, 0x00) +
         hpack_string("localhost");
}

// A header put into the dynamic table (it becomes index 62, the newest).
inline std::string hpack_indexed_literal(std::string_view name, std::string_view value) {
  return std::string(1, '\x40') + hpack_string(name) + hpack_string(value);
}

// The newest dynamic-table entry referenced by one byte.
inline constexpr char kHpackNewestEntry = static_cast<char>(0x80 | 62);

class H2TestClient {
 public:
  // From `from`, one of the loopback addresses (127.0.0.1 unless given).
  explicit H2TestClient(std::uint16_t port, const char* from = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from != nullptr) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &local.sin_addr);
      ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    nghttp2_hd_inflate_new(&inflater_);
  }
  ~H2TestClient() {
    ::close(fd_);
    nghttp2_hd_inflate_del(inflater_);
  }
  H2TestClient(const H2TestClient&) = delete;
  H2TestClient& operator=(const H2TestClient&) = delete;

  bool connected() const { return connected_; }

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // The preface and an empty SETTINGS frame; the server's SETTINGS stay
  // unacknowledged unless `ack` is set.
  bool open(bool ack = false) {
    std::string bytes = std::string(kH2Preface) + h2_frame(H2Type::Settings, 0, 0, "");
    if (ack) bytes += h2_frame(H2Type::Settings, kH2Ack, 0, "");
    return send(bytes);
  }

  static std::string headers(std::int32_t stream, std::string_view block, bool end_stream) {
    return h2_frame(H2Type::Headers, kH2EndHeaders | (end_stream ? kH2EndStream : 0), stream, block);
  }

  // The next frame; nothing when the connection ended or 10 s passed.
  std::optional<H2Frame> read_frame() {
    std::string head;
    if (!read_exactly(9, head)) return std::nullopt;
    H2Frame frame;
    const std::size_t size = (std::size_t(std::uint8_t(head[0])) << 16) | (std::size_t(std::uint8_t(head[1])) << 8) |
                             std::uint8_t(head[2]);
    frame.type = static_cast<H2Type>(head[3]);
    frame.flags = static_cast<std::uint8_t>(head[4]);
    for (int i = 5; i < 9; ++i) frame.stream = (frame.stream << 8) | std::uint8_t(head[i]);
    frame.stream &= 0x7fffffff;
    if (!read_exactly(size, frame.payload)) return std::nullopt;
    return frame;
  }

  // The :status of a HEADERS frame (END_HEADERS set), or 0. Every header
  // block the server sends must pass here, in order, to keep the table right.
  unsigned status_of(const H2Frame& frame) {
    unsigned status = 0;
    auto* in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(frame.payload.data()));
    std::size_t left = frame.payload.size();
    for (;;) {
      nghttp2_nv nv;
      int flags = 0;
      const auto used = nghttp2_hd_inflate_hd2(inflater_, &nv, &flags, in, left, 1);
      if (used < 0) return 0;
      in += used;
      left -= static_cast<std::size_t>(used);
      if (flags & NGHTTP2_HD_INFLATE_EMIT) {
        const std::string_view name(reinterpret_cast<const char*>(nv.name), nv.namelen);
        if (name == ":status") status = static_cast<unsigned>(std::stoul(std::string(reinterpret_cast<const char*>(nv.value), nv.valuelen)));
      }
      if (flags & NGHTTP2_HD_INFLATE_FINAL) {
        nghttp2_hd_inflate_end_headers(inflater_);
        return status;
      }
      if (used == 0 && left == 0) return status;
    }
  }

 private:
  bool read_exactly(std::size_t size, std::string& out) {
    out.resize(size);
    std::size_t at = 0;
    while (at < size) {
      const auto n = ::recv(fd_, out.data() + at, size - at, 0);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  nghttp2_hd_inflater* inflater_ = nullptr;
};

}  // namespace velmoran::testing

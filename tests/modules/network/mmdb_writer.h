#pragma once
// Writes small MaxMind DB files (format version 2.0, IPv4 tree, 24-bit
// records) for tests: a search tree over the given IPv4 networks, the data
// section with one record per network, and the metadata.
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace velmoran::testing::mmdb {

using Bytes = std::string;

// Data-section values. `control` writes the type and size head of a value.
inline Bytes control(int type, std::size_t size) {
  Bytes out;
  const int head_type = type <= 7 ? type : 0;
  auto put_head = [&](int size_bits) {
    out += static_cast<char>((head_type << 5) | size_bits);
    if (type > 7) out += static_cast<char>(type - 7);
  };
  if (size < 29) {
    put_head(static_cast<int>(size));
  } else if (size < 285) {
    put_head(29);
    out += static_cast<char>(size - 29);
  } else {
    put_head(30);
    const std::size_t rest = size - 285;
    out += static_cast<char>(rest >> 8);
    out += static_cast<char>(rest & 0xFF);
  }
  return out;
}

inline Bytes text(const std::string& s) { return control(2, s.size()) + s; }

// Unsigned integers: type 5 (16-bit), 6 (32-bit), 9 (64-bit), big-endian, no leading zero bytes.
inline Bytes uint(int type, std::uint64_t value) {
  Bytes digits;
  while (value) {
    digits.insert(digits.begin(), static_cast<char>(value & 0xFF));
    value >>= 8;
  }
  return control(type, digits.size()) + digits;
}

inline Bytes map(const std::vector<std::pair<std::string, Bytes>>& entries) {
  Bytes out = control(7, entries.size());
  for (const auto& [key, value] : entries) out += text(key) + value;
  return out;
}

inline Bytes array(const std::vector<Bytes>& items) {
  Bytes out = control(11, items.size());
  for (const auto& item : items) out += item;
  return out;
}

// {"names": {"en": english, "de": english + " (de)"}}: a name in two languages.
inline Bytes names(const std::string& english) {
  return map({{"names", map({{"de", text(english + " (de)")}, {"en", text(english)}})}});
}

struct Network {
  std::array<std::uint8_t, 4> address;
  int prefix_length;
  Bytes record;  // a data-section value, usually a map
};

// The whole file for these (non-overlapping) networks.
inline Bytes database(const std::vector<Network>& networks) {
  constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // placeholder until the node count is known
  struct Node {
    std::array<std::uint32_t, 2> child{kEmpty, kEmpty};
    std::array<int, 2> data{-1, -1};  // index of a network's record
  };
  std::vector<Node> nodes(1);
  for (std::size_t n = 0; n < networks.size(); ++n) {
    std::uint32_t node = 0;
    const auto& a = networks[n].address;
    const std::uint32_t bits = (std::uint32_t{a[0]} << 24) | (a[1] << 16) | (a[2] << 8) | a[3];
    for (int depth = 0; depth < networks[n].prefix_length; ++depth) {
      const int bit = (bits >> (31 - depth)) & 1;
      if (depth + 1 == networks[n].prefix_length) {
        nodes[node].data[bit] = static_cast<int>(n);
      } else {
        if (nodes[node].child[bit] == kEmpty) {
          nodes[node].child[bit] = static_cast<std::uint32_t>(nodes.size());
          nodes.emplace_back();
        }
        node = nodes[node].child[bit];
      }
    }
  }
  Bytes data;
  std::vector<std::uint32_t> offsets;
  for (const auto& network : networks) {
    offsets.push_back(static_cast<std::uint32_t>(data.size()));
    data += network.record;
  }
  const auto node_count = static_cast<std::uint32_t>(nodes.size());
  Bytes out;
  for (const auto& node : nodes) {
    for (int side = 0; side < 2; ++side) {
      std::uint32_t value = node_count;  // no data
      if (node.data[side] >= 0) value = node_count + 16 + offsets[node.data[side]];
      else if (node.child[side] != kEmpty) value = node.child[side];
      out += static_cast<char>(value >> 16);
      out += static_cast<char>((value >> 8) & 0xFF);
      out += static_cast<char>(value & 0xFF);
    }
  }
  out += Bytes(16, '\0');
  out += data;
  out += Bytes("\xAB\xCD\xEFMaxMind.com");
  out += map({
      {"binary_format_major_version", uint(5, 2)},
      {"binary_format_minor_version", uint(5, 0)},
      {"build_epoch", uint(9, 1700000000)},
      {"database_type", text("GeoIP2-City")},
      {"description", map({{"en", text("test database")}})},
      {"ip_version", uint(5, 4)},
      {"languages", array({text("en"), text("de")})},
      {"node_count", uint(6, node_count)},
      {"record_size", uint(5, 24)},
  });
  return out;
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace velmoran::testing::mmdb

// The map archive: entries, order and attributes (read back from the zip
// file), failures, and the relay upload against a local HTTP listener.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "core/gameworld/game_world.h"
#include "core/mapload/map_archive.h"
#include "core/mapload/map_startup.h"
#include "support/loopback.h"

namespace velmoran::mapload {
namespace map_archive_cases {

namespace fs = std::filesystem;

class MapArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("velmoran_map_archive_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "map" / "scripts" / "sub");
    write(root_ / "map" / "map.tmx", "<map/>");
    write(root_ / "map" / "b.txt", "bee");
    write(root_ / "map" / "scripts" / "a.txt", "hello archive");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string map_dir() const { return (root_ / "map").string(); }
  std::string archive_dir() const { return (root_ / "archives").string(); }

  fs::path root_;
};

struct CentralEntry {
  std::string name;
  std::uint16_t method, time, date;
  std::uint32_t external;
};

// The central directory as stored, read straight from the bytes.
std::vector<CentralEntry> central_directory(const std::string& zip) {
  auto u16 = [&](std::size_t at) { return std::uint16_t(std::uint8_t(zip[at]) | (std::uint8_t(zip[at + 1]) << 8)); };
  auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | (std::uint32_t(u16(at + 2)) << 16); };
  std::vector<CentralEntry> out;
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    if (u32(at) != 0x02014b50) continue;
    const std::uint16_t name_len = u16(at + 28);
    out.push_back({zip.substr(at + 46, name_len), u16(at + 10), u16(at + 12), u16(at + 14), u32(at + 38)});
    at += 45 + name_len;
  }
  return out;
}

TEST_F(MapArchiveTest, EntriesComeDepthFirstStoredWithFixedDatesAndModes) {
  auto path = write_map_archive(map_dir(), "abc123", archive_dir());
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, archive_dir() + "/abc123.zip");

  int err = 0;
  zip_t* za = zip_open(path->c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  ASSERT_NE(za, nullptr) << err;
  const std::vector<std::string> names = {"b.txt", "map.tmx", "scripts/", "scripts/a.txt", "scripts/sub/"};
  ASSERT_EQ(zip_get_num_entries(za, 0), static_cast<zip_int64_t>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(zip_get_name(za, i, 0), names[i]);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(za, i, 0, &opsys, &attributes);
    EXPECT_EQ(opsys, ZIP_OPSYS_UNIX);
    EXPECT_EQ(attributes >> 16, names[i].back() == '/' ? 040755u : 0100755u) << names[i];
  }
  zip_file_t* f = zip_fopen(za, "scripts/a.txt", 0);
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  EXPECT_EQ(zip_fread(f, buf, sizeof buf), 13);
  EXPECT_STREQ(buf, "hello archive");
  zip_fclose(f);
  zip_close(za);

  const auto central = central_directory(read(*path));
  ASSERT_EQ(central.size(), names.size());
  for (const CentralEntry& e : central) {
    EXPECT_EQ(e.method, 0) << e.name;        // stored
    EXPECT_EQ(e.time, 0) << e.name;          // 00:00:00
    EXPECT_EQ(e.date, 0x21) << e.name;       // 1980-01-01
  }
}

// Links count as what they point to, as in the map hash: a link to a file is
// that file; a link to a folder is a folder entry whose contents stay out (the
// hash leaves them out too); a dangling link is an entry of unknown kind.
TEST_F(MapArchiveTest, LinksCountAsWhatTheyPointTo) {
  write(root_ / "outside.txt", "from outside");
  fs::create_symlink("b.txt", root_ / "map" / "a_link.txt");
  fs::create_symlink(root_ / "outside.txt", root_ / "map" / "c_outside.txt");
  fs::create_symlink("scripts", root_ / "map" / "d_folder");
  fs::create_symlink("nowhere", root_ / "map" / "e_dangling");
  auto path = write_map_archive(map_dir(), "links", archive_dir());
  ASSERT_TRUE(path) << path.error();

  struct Expected {
    std::string name;
    std::string content;  // files only
  };
  const Expected expected[] = {
      {"a_link.txt", "bee"},  {"b.txt", "bee"},    {"c_outside.txt", "from outside"},
      {"d_folder/", ""},      {"e_dangling/", ""}, {"map.tmx", "<map/>"},
      {"scripts/", ""},       {"scripts/a.txt", "hello archive"},   {"scripts/sub/", ""},
  };
  int err = 0;
  zip_t* za = zip_open(path->c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  ASSERT_NE(za, nullptr) << err;
  ASSERT_EQ(zip_get_num_entries(za, 0), static_cast<zip_int64_t>(std::size(expected)));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(zip_get_name(za, i, 0), e.name);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(za, i, 0, &opsys, &attributes);
    const bool folder = e.name.back() == '/';
    EXPECT_EQ(attributes >> 16, folder ? 040755u : 0100755u);
    zip_stat_t st;
    zip_stat_init(&st);
    ASSERT_EQ(zip_stat_index(za, i, 0, &st), 0);
    ASSERT_EQ(st.size, e.content.size());
    if (folder) continue;
    zip_file_t* f = zip_fopen_index(za, i, 0);
    ASSERT_NE(f, nullptr);
    std::string data(e.content.size(), '\0');
    EXPECT_EQ(zip_fread(f, data.data(), data.size()), static_cast<zip_int64_t>(data.size()));
    EXPECT_EQ(data, e.content);
    zip_fclose(f);
  }
  zip_close(za);
}

TEST_F(MapArchiveTest, WritingAgainGivesIdenticalBytes) {
  auto first = write_map_archive(map_dir(), "h", archive_dir());
  ASSERT_TRUE(first) << first.error();
  const std::string before = read(*first);
  auto second = write_map_archive(map_dir(), "h", archive_dir());
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(read(*second), before);
}

TEST_F(MapArchiveTest, EmptyFolderGivesAValidEmptyArchive) {
  fs::create_directories(root_ / "empty");
  auto path = write_map_archive((root_ / "empty").string(), "e", archive_dir());
  ASSERT_TRUE(path) << path.error();
  int err = 0;
  zip_t* za = zip_open(path->c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  ASSERT_NE(za, nullptr) << err;
  EXPECT_EQ(zip_get_num_entries(za, 0), 0);
  zip_close(za);
}

TEST_F(MapArchiveTest, FailuresCarryTheirMessages) {
  auto missing = write_map_archive((root_ / "nothing").string(), "x", archive_dir());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Can't find map directory: " + (root_ / "nothing").string());

  // A folder where the archive belongs is left alone, and creating the archive fails.
  fs::create_directories(root_ / "archives" / "taken.zip" / "inner");
  auto taken = write_map_archive(map_dir(), "taken", archive_dir());
  EXPECT_FALSE(taken);
  EXPECT_TRUE(fs::is_directory(root_ / "archives" / "taken.zip" / "inner"));
}

// Accepts one HTTP request on 127.0.0.1 and keeps it; answers 500 to show that
// the status is not a failure.
class OneShotHttpListener {
 public:
  OneShotHttpListener() {
    const auto socket = ::velmoran::testing::listen_on_loopback(1);
    fd_ = socket.fd;
    port_ = socket.port;
    thread_ = std::thread([this] { serve(); });
  }
  ~OneShotHttpListener() {
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  std::string request() {
    thread_.join();
    return request_;
  }

 private:
  void serve() {
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::string data;
    char buf[4096];
    std::size_t body_start = std::string::npos, length = 0;
    bool continued = false;
    for (;;) {
      if (body_start == std::string::npos && (body_start = data.find("\r\n\r\n")) != std::string::npos) {
        body_start += 4;
        const auto at = data.find("Content-Length: ");
        if (at != std::string::npos) length = std::stoul(data.substr(at + 16));
        if (!continued && data.find("Expect: 100-continue") != std::string::npos) {
          const char* cont = "HTTP/1.1 100 Continue\r\n\r\n";
          (void)!::write(c, cont, std::strlen(cont));
          continued = true;
        }
      }
      if (body_start != std::string::npos && data.size() >= body_start + length) break;
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      data.append(buf, static_cast<std::size_t>(n));
    }
    const char* reply = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)!::write(c, reply, std::strlen(reply));
    ::close(c);
    request_ = data;
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::string request_;
};

TEST_F(MapArchiveTest, RelayUploadPrintsTheLinkAndPostsHashThenContent) {
  auto path = write_map_archive(map_dir(), "cafe01", archive_dir());
  ASSERT_TRUE(path) << path.error();
  OneShotHttpListener relay;
  std::ostringstream out;
  auto sent = publish_to_relay({"127.0.0.1", relay.port(), 77}, "cafe01", *path, out);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(out.str(), "Map available on: http://127.0.0.1:" + std::to_string(relay.port()) +
                           "/by-key/77/archives/cafe01\n");
  const std::string request = relay.request();
  EXPECT_EQ(request.rfind("POST /by-key/77/upload_map HTTP/1.1\r\n", 0), 0u) << request.substr(0, 80);
  EXPECT_NE(request.find("multipart/form-data"), std::string::npos);
  const auto hash_part = request.find("name=\"hash\"\r\n\r\ncafe01\r\n");
  const auto content_part = request.find("name=\"content\"");
  ASSERT_NE(hash_part, std::string::npos);
  ASSERT_NE(content_part, std::string::npos);
  EXPECT_LT(hash_part, content_part);
  EXPECT_NE(request.find(read(*path), content_part), std::string::npos);
}

TEST_F(MapArchiveTest, RelayFailuresCarryTheirMessages) {
  std::ostringstream out;
  auto unreadable = publish_to_relay({"127.0.0.1", 1, 1}, "gone", (root_ / "gone.zip").string(), out);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), "Can't read map data: gone");
  EXPECT_TRUE(out.str().empty());

  // Nothing listens on a port that was just closed.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  auto refused = upload_map_archive({"127.0.0.1", ntohs(addr.sin_port), 1}, "h", {'x'});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Can't upload map.");
}

}  // namespace map_archive_cases
}  // namespace velmoran::mapload

namespace velmoran::mapload {
namespace map_archive_cases {

TEST_F(MapArchiveTest, HostModeKeepsTheArchiveAndRelayModeWithoutARelayLinkStops) {
  core::gameworld::GameWorld game_world;
  game_world.world = std::make_shared<core::gameworld::WorldCell>();
  const std::string hash = "test-" + std::to_string(::getpid());
  const fs::path archive = fs::path("archives") / (hash + ".zip");
  auto host = try_publish_map_archive(game_world, map_dir(), hash);
  ASSERT_TRUE(host) << host.error();
  EXPECT_TRUE(fs::is_regular_file(archive));

  game_world.network_config.network_mode = NetworkMode::Relay;
  EXPECT_FALSE(try_publish_map_archive(game_world, map_dir(), hash));
  fs::remove(archive);
  std::error_code ec;
  fs::remove(fs::path("archives"), ec);  // only when nothing else is in it
}

}  // namespace map_archive_cases
}  // namespace velmoran::mapload

#include "utils/map_hash.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>

namespace velmoran {
namespace map_hash_cases {

namespace fs = std::filesystem;

std::string md5_hex(const std::string& data) {
  unsigned char digest[16];
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 0xf];
  }
  return out;
}

std::string md5_raw(const std::string& data) {
  unsigned char digest[16];
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
  return std::string(reinterpret_cast<char*>(digest), 16);
}

class MapHashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("velmoran_maphash_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    write("map.tmx", "<map/>");
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const fs::path& name, const std::string& content) {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name, std::ios::binary) << content;
  }
  std::string hash() {
    auto h = hash_map_folder(root_);
    EXPECT_TRUE(h.has_value());
    return h.value_or("");
  }
  fs::path root_;
};

TEST_F(MapHashTest, SingleFileFolderHashesTheFileDigest) {
  EXPECT_EQ(hash(), md5_hex(md5_raw("<map/>")));
  EXPECT_NE(hash(), md5_hex("<map/>"));
  EXPECT_EQ(hash().size(), 32u);
}

TEST_F(MapHashTest, EveryFileUnderTheFolderCounts) {
  write("tiles/ground.tsx", "ground");
  write("scripts/deep/a.rhai", "fn a() {}");
  const std::string before = hash();

  write("scripts/deep/a.rhai", "fn a() { 1 }");
  const std::string changed = hash();
  EXPECT_NE(changed, before);

  write("scripts/b.rhai", "b");
  const std::string added = hash();
  EXPECT_NE(added, changed);

  fs::remove(root_ / "scripts/b.rhai");
  EXPECT_EQ(hash(), changed);
}

TEST_F(MapHashTest, RenamingInPlaceKeepsTheHash) {
  write("tiles/ground.tsx", "ground");
  const std::string before = hash();
  // A one-entry folder lists the same whatever the name.
  fs::rename(root_ / "tiles/ground.tsx", root_ / "tiles/renamed.tsx");
  EXPECT_EQ(hash(), before);
}

TEST_F(MapHashTest, LinkedFoldersAreNotEntered) {
  const fs::path outside = root_.string() + "_outside";
  fs::create_directories(outside);
  std::ofstream(outside / "x.txt") << "x";
  const std::string before = hash();
  fs::create_directory_symlink(outside, root_ / "linked");
  EXPECT_EQ(hash(), before);
  fs::remove_all(outside);
}

TEST_F(MapHashTest, MissingMapFileGivesNoHash) {
  fs::remove(root_ / "map.tmx");
  write("other.tmx", "x");
  EXPECT_FALSE(hash_map_folder(root_).has_value());
  EXPECT_FALSE(map_hash("no-such-map-anywhere").has_value());
}

}  // namespace map_hash_cases
}  // namespace velmoran

/*
 * Checks the content that the server loads at start-up: which files it takes, in which order, how
 * they are compressed and which errors stop it. The fixture builds a scratch folder and makes it
 * the working directory, since the loader and the helpers use relative paths. Its tests first
 * write files there, then call load_startup_content, and either inflate the results and compare
 * the text or compare the error message. The working directory belongs to the whole process, so
 * these tests must not run in parallel threads. The remaining tests need no scratch folder and
 * check the built-in tables, the bundled settings and the event names.
 */
#include "modules/network/startup_content.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace velmoran::modules::network {
namespace startup_content_cases {

namespace fs = std::filesystem;

std::string inflate_raw(const std::string& compressed) {
  z_stream stream{};
  // Negative window bits tell zlib to expect raw deflate data with no header or checksum. EXPECT
  // is used because the ASSERT macros can't be used in a function that returns a value.
  EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
  // The whole text must fit in this 1 MiB buffer. A larger one would not reach Z_STREAM_END and
  // would fail the status check below.
  std::string out(1 << 20, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&stream, Z_FINISH);
  // Drops the unused zero bytes of the buffer, which would otherwise make each text comparison
  // fail.
  out.resize(stream.total_out);
  inflateEnd(&stream);
  EXPECT_EQ(status, Z_STREAM_END);  // a zlib or gzip header would fail here
  return out;
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // loader opens the file. Binary mode keeps the bytes as given, which the invalid UTF-8 case
  // relies on.
  std::ofstream(path, std::ios::binary) << text;
}

// The order matters: the first test pairs these names by index with its list of config types.
const char* const kFiles[] = {"entities.json", "items.json", "build.json", "craft.json",
                              "unlocked.json", "shop.json",  "localkit.json"};

// A scratch folder made the working directory, with "settings" (the bundled
// fallback) and "config" (a --config-dir) inside; the old directory comes back at the end.
class StartupContentFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    // The process id and test name keep runs that happen side by side out of each other's folders.
    root_ = fs::temp_directory_path() / ("velmoran_content_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "settings");
    fs::create_directories(root_ / "config");
    fs::current_path(root_);
  }
  void TearDown() override {
    // The working directory is restored before the folder is deleted, so the process is never left
    // in a directory that no longer exists.
    fs::current_path(old_);
    fs::remove_all(root_);
  }

  fs::path old_, root_;
};

TEST_F(StartupContentFolder, CompressesEveryTextInSendingOrder) {
  // Each file contains its own name, so two files swapped by the loader would show up as a text
  // mismatch.
  for (const char* name : kFiles) write(fs::path("config") / name, std::string(R"({"from": "config", "file": ")") + name + "\"}");
  auto content = load_startup_content("config");
  ASSERT_TRUE(content.has_value()) << content.error();

  const std::int32_t expected_types[] = {8, 2, 0, 1, 3, 4, 5, 7, 6};
  std::map<std::int32_t, std::string> expected_text = {{5, builtin_skin_text()}, {7, builtin_weapon_skin_text()}};
  // Matches kFiles by index, so shop.json is 4 and localkit.json is 6. Types 5 and 7 are absent
  // here because their texts are built in.
  const std::int32_t file_types[] = {8, 2, 0, 1, 3, 4, 6};
  for (std::size_t i = 0; i < std::size(kFiles); ++i) {
    expected_text[file_types[i]] = std::string(R"({"from": "config", "file": ")") + kFiles[i] + "\"}";
  }
  for (std::size_t i = 0; i < kStartupContentCount; ++i) {
    const auto& file = content->files[i];
    SCOPED_TRACE(file.source);
    EXPECT_EQ(file.config_type, expected_types[i]);
    EXPECT_EQ(inflate_raw(file.compressed), expected_text[file.config_type]);
  }
  EXPECT_EQ(content->files[0].source, "config/entities.json");
}

TEST_F(StartupContentFolder, FilesMissingFromTheConfigFolderComeFromSettings) {
  write("config/items.json", R"({"items": "config"})");
  // items.json is written here too, so the check below proves that the config copy wins and not
  // merely that it is the only one.
  for (const char* name : kFiles) write(fs::path("settings") / name, R"({"from": "settings"})");
  auto content = load_startup_content("config");
  ASSERT_TRUE(content.has_value()) << content.error();
  EXPECT_EQ(content->files[0].source, "settings/entities.json");
  EXPECT_EQ(content->files[1].source, "config/items.json");
  EXPECT_EQ(inflate_raw(content->files[1].compressed), R"({"items": "config"})");
  EXPECT_EQ(inflate_raw(content->files[8].compressed), R"({"from": "settings"})");
}

TEST_F(StartupContentFolder, AFileThatCannotBeReadStopsTheStartUp) {
  struct Case { const char* name; std::function<void()> prepare; std::string error; };
  const Case cases[] = {
      {"missing in both folders", [] { fs::remove("settings/localkit.json"); },
       R"(Can't read Some("settings/localkit.json"): No such file or directory (os error 2))"},
      {"an unreadable file in the config folder is not retried under settings",
       [] { fs::create_directories("config/shop.json"); },
       R"(Can't read Some("config/shop.json"): Is a directory (os error 21))"},
      {"not UTF-8", [] { write("config/craft.json", "{\"name\": \"\xC3\x28\"}"); },
       R"(Can't read Some("config/craft.json"): stream did not contain valid UTF-8)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous case: the config folder is emptied, and the loop below writes every
    // settings file again, including the localkit.json that the first case removes. A valid
    // settings copy therefore exists in the other two cases, and the error shows that it wasn't
    // used.
    fs::remove_all("config");
    fs::create_directories("config");
    for (const char* name : kFiles) write(fs::path("settings") / name, "{}");
    c.prepare();
    auto content = load_startup_content("config");
    ASSERT_FALSE(content.has_value());
    EXPECT_EQ(content.error(), c.error);
  }
}

TEST(StartupContent, BuiltInTablesDecipherToJson) {
  struct Case { const std::string& text; const char* list; };
  const Case cases[] = {{builtin_skin_text(), "skins"}, {builtin_weapon_skin_text(), "weapon_skins"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    // With exceptions off, a syntax error gives a discarded value, so the next check can print the
    // offending text.
    const auto json = nlohmann::json::parse(c.text, nullptr, /*allow_exceptions=*/false);
    ASSERT_FALSE(json.is_discarded()) << c.text;
    ASSERT_TRUE(json[c.list].is_array());
    EXPECT_GE(json[c.list].size(), 5u);
    EXPECT_EQ(json[c.list][0]["name"], "default");
  }
  EXPECT_EQ(&builtin_skin_text(), &builtin_skin_text());  // deciphered once, then kept
}

TEST(StartupContent, TheBundledSettingsHaveEveryContentFile) {
  // Tests run in tests/, so the bundled settings folder is one level up.
  auto content = load_startup_content("../settings");
  ASSERT_TRUE(content.has_value()) << content.error();
}

TEST(GameEventKindName, NamesKindsZeroToEighteen) {
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {0, "IncreasedExpirience"}, {1, "IncreasedCoins"}, {2, "IncreasedDrop"}, {3, "Halloween"},
      {4, "Christmas"},           {5, "GoldenCow"},      {6, "PotionShop"},    {7, "WeaponShop"},
      {8, "ShieldShop"},          {9, "PolarNight"},     {10, "TreasureHunt"}, {11, "HotAfternoon"},
      {12, "DarkNight"},          {13, "CrateHunt"},     {14, "Premium"},      {15, "DaemonHunt"},
      {16, "Sale"},               {17, "Easter"},        {18, "Casino"},
  };
  for (const auto& [kind, name] : cases) EXPECT_EQ(game_event_kind_name(kind), name) << kind;
  // 19 is the first number past the last kind, and gives no name rather than a default.
  EXPECT_EQ(game_event_kind_name(19), std::nullopt);
}

}  // namespace startup_content_cases
}  // namespace velmoran::modules::network

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdint>
#include <sstream>

#include "utils/log.h"
#include "utils/logging_setup.h"

namespace velmoran::log {
namespace logging_cases {

namespace fs = std::filesystem;

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("velmoran_log_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
  }
  void TearDown() override {
    uninstall_logger();
    fs::remove_all(folder_);
  }
  std::string log_path() const { return (folder_ / "sub" / "server.log").string(); }
  std::string log_text() const {
    flush();
    std::ifstream in(log_path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void init(const std::string& yaml) {
    auto settings = parse_logging_settings(yaml, "inline.yaml");
    ASSERT_TRUE(settings.has_value()) << settings.error();
    ASSERT_FALSE(init_logging(*settings).has_value());
  }
  fs::path folder_;
};

TEST_F(LoggingTest, LinesAreDiscardedUntilLoggingIsSetUp) {
  EXPECT_FALSE(enabled("velmoran", Level::error));
  VLOG_ERROR("velmoran", "nobody hears this {}", 1);  // must not crash
}

TEST_F(LoggingTest, LongestTargetPrefixDecidesTheLevel) {
  init("outputs:\n  - kind: file\n    path: " + log_path() +
       "\nlevel: warn\ntargets:\n  velmoran: info\n  velmoran::modules: error\n  velmoran::modules::net: debug\n"
       "pattern: \"%l|%n|%v\"\n");
  const std::tuple<const char*, Level, bool> cases[] = {
      {"other", Level::info, false},
      {"other", Level::warn, true},
      {"velmoran", Level::info, true},
      {"velmoran", Level::debug, false},
      {"velmoran::modules::tiled", Level::warn, false},
      {"velmoran::modules::tiled", Level::error, true},
      {"velmoran::modules::network::relay", Level::debug, true},
      {"velmoran::modules::network::relay", Level::trace, false},
  };
  for (const auto& [target, level, expected] : cases) {
    SCOPED_TRACE(std::string(target) + " " + std::to_string(static_cast<int>(level)));
    EXPECT_EQ(enabled(target, level), expected);
  }
  VLOG_INFO("velmoran", "[STARTUP] Server started, load configuration..");
  VLOG_INFO("velmoran::modules::tiled", "hidden");
  VLOG_DEBUG("velmoran::modules::network", "shown {}", 5);
  EXPECT_EQ(log_text(),
            "info|velmoran|[STARTUP] Server started, load configuration..\n"
            "debug|velmoran::modules::network|shown 5\n");
}

// An output whose file or pipe can no longer be written (a full disk, a reader
// that has gone) loses its lines; the other outputs still get them, and
// neither writing nor flushing throws at the code that logs.
TEST_F(LoggingTest, AnOutputThatFailsLosesItsLinesOnly) {
  init("outputs:\n  - kind: file\n    path: /dev/full\n  - kind: file\n    path: " + log_path() +
       "\npattern: \"%v\"\n");
  EXPECT_NO_THROW(VLOG_INFO("velmoran", "first"));
  EXPECT_NO_THROW(VLOG_WARN("velmoran", "second {}", 2));
  EXPECT_NO_THROW(flush());
  EXPECT_EQ(log_text(), "first\nsecond 2\n");
}

TEST_F(LoggingTest, InvalidSettingsAreRejected) {
  const std::pair<const char*, const char*> cases[] = {
      {"no outputs", "level: info\n"},
      {"empty outputs", "outputs: []\n"},
      {"unknown kind", "outputs:\n  - kind: syslog\n"},
      {"file without path", "outputs:\n  - kind: file\n"},
      {"file size of 0", "outputs:\n  - kind: file\n    path: x.log\n    max_mib: 0\n"},
      {"file size not a number", "outputs:\n  - kind: file\n    path: x.log\n    max_mib: big\n"},
      {"negative files kept", "outputs:\n  - kind: file\n    path: x.log\n    keep: -1\n"},
      {"too many files kept", "outputs:\n  - kind: file\n    path: x.log\n    keep: 1001\n"},
      {"bad root level", "outputs:\n  - kind: console\nlevel: loud\n"},
      {"bad target level", "outputs:\n  - kind: console\ntargets:\n  velmoran: loud\n"},
      {"unknown key", "outputs:\n  - kind: console\nlevels: info\n"},
      {"not YAML", "outputs: [unclosed\n"},
  };
  for (const auto& [name, yaml] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(parse_logging_settings(yaml, "inline.yaml").has_value());
  }
  auto missing = init_logging_from_file((folder_ / "missing.yaml").string());
  ASSERT_TRUE(missing.has_value());
  EXPECT_NE(missing->find("missing.yaml"), std::string::npos);
  EXPECT_FALSE(installed());
}

// A log file whose folder cannot be made, or which cannot be opened, stops
// the set-up with the cause. (A folder under a regular file: tests may run as
// root, where permissions do not stop anything.)
TEST_F(LoggingTest, AFileOutputThatCannotBeOpenedNamesTheCause) {
  fs::create_directories(folder_ / "sub");
  std::ofstream(folder_ / "plain") << "a file, not a folder";
  const std::string plain = (folder_ / "plain").string();
  const std::pair<std::string, std::string> cases[] = {
      {plain + "/logs/server.log", "logging set-up failed: cannot create folder " + plain + ": File exists"},
      {(folder_ / "sub").string(), "Is a directory"},
  };
  for (const auto& [path, cause] : cases) {
    SCOPED_TRACE(path);
    auto settings = parse_logging_settings("outputs:\n  - kind: file\n    path: " + path + "\n", "inline.yaml");
    ASSERT_TRUE(settings.has_value()) << settings.error();
    const auto error = init_logging(*settings);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(cause), std::string::npos) << *error;
    EXPECT_FALSE(installed());
  }
  // Missing folders on the way are made.
  init("outputs:\n  - kind: file\n    path: " + (folder_ / "a" / "b" / "server.log").string() + "\n");
  EXPECT_TRUE(fs::is_regular_file(folder_ / "a" / "b" / "server.log"));
}

TEST_F(LoggingTest, BundledLoggingSettingsAreValid) {
  std::ifstream in("../settings/logging.yaml");
  ASSERT_TRUE(in) << "settings/logging.yaml";
  std::stringstream text;
  text << in.rdbuf();
  auto settings = parse_logging_settings(text.str(), "settings/logging.yaml");
  ASSERT_TRUE(settings.has_value()) << settings.error();
  EXPECT_FALSE(settings->outputs.empty());
}

// A file output is held to its size: past it the file moves to NAME.1.log
// (older ones up by one, the oldest beyond `keep` gone) and a new one begins,
// so no flood of lines can fill the disk. Without the keys: 64 MiB, 4 kept.
TEST_F(LoggingTest, AFileOutputRotatesAtItsSizeAndKeepsItsOlderFiles) {
  const auto defaults = parse_logging_settings("outputs:\n  - kind: file\n    path: x.log\n", "inline.yaml");
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(defaults->outputs[0].max_mib, 64u);
  EXPECT_EQ(defaults->outputs[0].keep, 4u);

  init("outputs:\n  - kind: file\n    path: " + log_path() + "\n    max_mib: 1\n    keep: 2\npattern: \"%v\"\n");
  const std::string line(1000, 'x');
  for (int i = 0; i < 5000; ++i) VLOG_INFO("velmoran", "{} {}", i, line);  // about 5 MB
  flush();
  const fs::path folder = fs::path(log_path()).parent_path();
  for (const char* name : {"server.log", "server.1.log", "server.2.log"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(folder / name));
    EXPECT_LE(fs::file_size(folder / name), std::uintmax_t{1} << 20);
  }
  EXPECT_FALSE(fs::exists(folder / "server.3.log"));
  // The newest lines are in the current file.
  EXPECT_NE(log_text().find("4999 x"), std::string::npos);
}

}  // namespace logging_cases
}  // namespace velmoran::log

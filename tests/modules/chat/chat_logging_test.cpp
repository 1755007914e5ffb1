// The chat log writer over files in a folder of its own, with a clock the
// tests set: the file's lines, when a new file starts, and what happens when
// the file cannot be written.
#include "modules/chat/systems/chat_logging.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "async_runtime/channel.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::chat {
namespace chat_logging_cases {

using std::chrono::system_clock;

// 2025-03-01T18:04:09.1234567Z
system_clock::time_point march_first() {
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(1740852249) + std::chrono::nanoseconds(123456700)));
}

TEST(ChatLogTimeStamp, WritesTheFractionInTenthsOfAMicrosecondWithoutTrailingZeros) {
  struct Case {
    std::chrono::nanoseconds after;
    const char* stamp;
  };
  const Case cases[] = {
      {std::chrono::nanoseconds(0), "2025-03-01T18:04:09.1234567Z"},
      {std::chrono::nanoseconds(-123456700), "2025-03-01T18:04:09Z"},
      {std::chrono::nanoseconds(-23456700), "2025-03-01T18:04:09.1Z"},
      {std::chrono::nanoseconds(-123456700 + 500), "2025-03-01T18:04:09.0000005Z"},
      {std::chrono::nanoseconds(-123456700 + 150), "2025-03-01T18:04:09.0000001Z"},
      {std::chrono::nanoseconds(-123456700 + 50), "2025-03-01T18:04:09Z"},
      {std::chrono::nanoseconds(876543300), "2025-03-01T18:04:10Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chat_log_time_stamp(march_first() + std::chrono::duration_cast<system_clock::duration>(c.after)),
              c.stamp);
  }
}

struct LogWorld {
  std::filesystem::path folder;
  int clock_calls = 0;
  ecs::World world;
  std::unique_ptr<ChatLogSystem> system;

  LogWorld() {
    char name[] = "/tmp/velmoran_chat_log_XXXXXX";
    folder = std::filesystem::path(mkdtemp(name)) / "logs";
    ecs::ensure_access<ChatLogSystem>(world);
    // Each reading of the clock is one second after the one before.
    system = std::make_unique<ChatLogSystem>(folder, [this] { return march_first() + std::chrono::seconds(clock_calls++); });
  }
  ~LogWorld() { std::filesystem::remove_all(folder.parent_path()); }

  ecs::Entity speaker(const std::string& name, std::optional<std::string> address = std::nullopt,
                      std::optional<std::pair<std::string, std::string>> account = std::nullopt) {
    const ecs::Entity e = world.create_entity();
    teams::NameComponent display;
    display.name.set(name);
    world.insert(e, std::move(display));
    network::NetworkComponent network;
    if (address) {
      auto outbound = async::unbounded_channel<network::WsMessage>();
      auto inbound = async::unbounded_channel<network::InboundEvent>();
      network.connection =
          network::ClientConnection{*address, std::move(inbound.receiver), {std::move(outbound.sender), std::nullopt, {}}};
    }
    world.insert(e, std::move(network));
    if (account) {
      world.insert(e, authentication::AuthenticationComponent{account->first});
      auto& user = world.fetch_mut<authentication::AuthCache>().users[account->first];
      user.data.id = account->first;
      user.data.name = account->second;
    }
    return e;
  }
  void say(ecs::Entity speaker, std::string_view text, bool team = false) {
    world.fetch_mut<ChatLog>().add_line(speaker, text, team);
  }
  void run() { system->run(world); }
  // Writes a line of `speaker`'s into the first file; that file's path.
  std::filesystem::path first_file(ecs::Entity speaker) {
    say(speaker, "one");
    run();
    return system->path();
  }
  std::string file() const { return read(system->path()); }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::string tag(ecs::Entity e) { return fmt::format("<{}:{}>", e.generation, e.index); }
};

TEST(ChatLog, IntroducesEachSpeakerOnceBeforeItsFirstLine) {
  LogWorld w;
  const ecs::Entity ann = w.speaker("Ann \"the\" Great", "203.0.113.9", std::pair{"u-1", "ann_account"});
  const ecs::Entity bob = w.speaker("Bob");
  EXPECT_EQ(w.system->path(), w.folder / "chat_2025-03-01T18:04:09.1234567Z.txt");
  w.say(ann, "hello");
  w.say(bob, "hi", true);
  w.say(ann, "again");
  w.run();
  w.say(ann, "next tick");
  w.run();
  const std::string first = "[2025-03-01T18:04:10.1234567Z]";
  EXPECT_EQ(w.file(),
            LogWorld::tag(ann) + " is Some(\"Ann \\\"the\\\" Great\") and Some([\"u-1\", \"ann_account\", \"\"]) and 203.0.113.9\n" +
                first + LogWorld::tag(ann) + ": hello\n" +
                LogWorld::tag(bob) + " is Some(\"Bob\") and None and unknown_ip\n" +
                first + LogWorld::tag(bob) + "[TEAM]: hi\n" +
                first + LogWorld::tag(ann) + ": again\n" +
                "[2025-03-01T18:04:11.1234567Z]" + LogWorld::tag(ann) + ": next tick\n");
  EXPECT_TRUE(w.world.fetch<ChatLog>().lines.empty());
  EXPECT_TRUE(w.world.fetch<ChatLog>().text.empty());
}

TEST(ChatLog, TheServersSystemWritesIntoTheWorldsChatLogFolder) {
  LogWorld w;
  w.world.insert_resource(ChatLogFolder{(w.folder.parent_path() / "elsewhere").string()});
  ChatLogSystem system;
  system.setup(w.world);
  EXPECT_EQ(system.path().parent_path(), w.folder.parent_path() / "elsewhere");
  EXPECT_EQ(system.path().filename().string().rfind("chat_", 0), 0u);
  w.say(w.speaker("Ann"), "hello");
  system.run(w.world);
  EXPECT_NE(LogWorld::read(system.path()).find(": hello\n"), std::string::npos);
}

TEST(ChatLog, ATickWithoutLinesLeavesAnEmptyFile) {
  LogWorld w;
  w.run();
  EXPECT_TRUE(std::filesystem::exists(w.system->path()));
  EXPECT_EQ(w.file(), "");
}

// A pass without lines does not open the file, but still leaves one within
// the limit behind: a file removed in between is made again, and one past
// the limit is left for a new, empty one, where speakers are introduced
// again.
TEST(ChatLog, APassWithoutLinesRemakesAMissingFileAndLeavesAFullOne) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full);
    LogWorld w;
    const ecs::Entity ann = w.speaker("Ann");
    const std::filesystem::path first = w.first_file(ann);
    if (full) {
      std::filesystem::resize_file(first, 1'048'577);
    } else {
      std::filesystem::remove(first);
    }
    w.run();
    EXPECT_EQ(w.system->path() == first, !full);
    EXPECT_TRUE(std::filesystem::exists(w.system->path()));
    EXPECT_EQ(w.file(), "");
    if (full) {
      EXPECT_EQ(std::filesystem::file_size(first), 1'048'577u);
      w.say(ann, "two");
      w.run();
      EXPECT_EQ(w.file(), LogWorld::tag(ann) + " is Some(\"Ann\") and None and unknown_ip\n[2025-03-01T18:04:12.1234567Z]" +
                              LogWorld::tag(ann) + ": two\n");
    }
  }
}

TEST(ChatLog, ASpeakerWhoLeftIsIntroducedAsUnknown) {
  for (const bool maintained : {false, true}) {
    LogWorld w;
    const ecs::Entity gone = w.speaker("Ann", "203.0.113.9", std::pair{"u-1", "ann_account"});
    w.say(gone, "bye");
    w.world.delete_entity(gone);
    if (maintained) w.world.maintain();
    w.run();
    EXPECT_EQ(w.file(), LogWorld::tag(gone) + " is None and None and unknown_ip\n[2025-03-01T18:04:10.1234567Z]" +
                            LogWorld::tag(gone) + ": bye\n")
        << maintained;
  }
}

TEST(ChatLog, ControlCharactersInATextCannotStartALine) {
  LogWorld w;
  const ecs::Entity ann = w.speaker("Ann\n[x]");
  w.say(ann, "hi\n[2025-03-01T18:04:10Z]<9:9>: forged\r\t\\ \"q\" \u2028\x01");
  w.run();
  EXPECT_EQ(w.file(), LogWorld::tag(ann) + " is Some(\"Ann\\n[x]\") and None and unknown_ip\n[2025-03-01T18:04:10.1234567Z]" +
                          LogWorld::tag(ann) + ": hi\\n[2025-03-01T18:04:10Z]<9:9>: forged\\r\\t\\\\ \"q\" \\u{2028}\\u{1}\n");
}

TEST(ChatLog, ANewFileStartsOnlyPastOneMebibyteAndIntroducesSpeakersAgain) {
  for (const std::size_t size : {std::size_t{1'048'576}, std::size_t{1'048'577}}) {
    SCOPED_TRACE(size);
    LogWorld w;
    const ecs::Entity ann = w.speaker("Ann");
    const std::filesystem::path first = w.first_file(ann);
    std::filesystem::resize_file(first, size);
    w.say(ann, "two");
    w.run();
    if (size == 1'048'576) {
      EXPECT_EQ(w.system->path(), first);
      EXPECT_EQ(std::filesystem::file_size(first), size + ("[2025-03-01T18:04:11.1234567Z]" + LogWorld::tag(ann) + ": two\n").size());
    } else {
      EXPECT_EQ(w.system->path(), w.folder / "chat_2025-03-01T18:04:11.1234567Z.txt");
      EXPECT_EQ(std::filesystem::file_size(first), size);
      EXPECT_EQ(w.file(), LogWorld::tag(ann) + " is Some(\"Ann\") and None and unknown_ip\n[2025-03-01T18:04:12.1234567Z]" +
                              LogWorld::tag(ann) + ": two\n");
    }
  }
}

// Makes the file refuse to be opened for writing: read-only for a user, the
// immutable flag for root (who writes through read-only modes); false where
// neither works. `undo` puts it back so that the folder can be removed.
bool make_unwritable(const std::filesystem::path& path, bool undo = false) {
  if (::geteuid() != 0) {
    std::error_code error;
    std::filesystem::permissions(path, undo ? std::filesystem::perms::owner_all : std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace, error);
    return !error;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = undo ? (flags & ~FS_IMMUTABLE_FL) : (flags | FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

TEST(ChatLog, AFullFileThatCanNoLongerBeOpenedIsLeftForANewOne) {
  LogWorld w;
  const ecs::Entity ann = w.speaker("Ann");
  const std::filesystem::path first = w.first_file(ann);
  std::filesystem::resize_file(first, 1'048'577);
  if (!make_unwritable(first)) GTEST_SKIP() << "this file system cannot make a file unwritable";
  w.say(ann, "two");
  w.run();
  make_unwritable(first, true);
  EXPECT_EQ(w.system->path(), w.folder / "chat_2025-03-01T18:04:11.1234567Z.txt");
  EXPECT_EQ(w.file(), LogWorld::tag(ann) + " is Some(\"Ann\") and None and unknown_ip\n[2025-03-01T18:04:12.1234567Z]" +
                          LogWorld::tag(ann) + ": two\n");
}

TEST(ChatLog, LostLinesAreWarnedOfOnceForEachRunOfFailures) {
  testing::MemoryLogCapture captured;
  LogWorld w;
  const ecs::Entity ann = w.speaker("Ann");
  const auto warnings = [&] {
    const std::string text = captured.text();
    std::size_t count = 0;
    for (std::size_t at = text.find("chat lines are lost"); at != std::string::npos;
         at = text.find("chat lines are lost", at + 1)) {
      ++count;
    }
    return count;
  };
  // Writes fail: the file is a link to a device that is always full.
  std::filesystem::create_symlink("/dev/full", w.system->path());
  for (int tick = 0; tick < 2; ++tick) {
    w.say(ann, "lost");
    w.run();
    EXPECT_TRUE(w.world.fetch<ChatLog>().lines.empty());
  }
  EXPECT_EQ(warnings(), 1u);
  EXPECT_TRUE(captured.contains("[warning] Can't write the chat log"));

  // A pass without lines opens the device again: that ends the run, and
  // the next lost line is warned of anew.
  w.run();
  w.say(ann, "lost");
  w.run();
  EXPECT_EQ(warnings(), 2u);

  std::filesystem::remove(w.system->path());
  w.say(ann, "kept");
  w.run();
  EXPECT_NE(w.file().find(": kept\n"), std::string::npos);
  EXPECT_EQ(w.file().find("lost"), std::string::npos);

  // The folder is gone: the file cannot be opened.
  std::filesystem::remove_all(w.folder);
  w.say(ann, "lost again");
  w.run();
  EXPECT_TRUE(w.world.fetch<ChatLog>().lines.empty());
  EXPECT_EQ(warnings(), 3u);
  EXPECT_TRUE(captured.contains("[warning] Can't open the chat log"));
}

// ---- the total of the chat files ----

constexpr std::uintmax_t kMiB = 1 << 20;

// A file of SIZE bytes in FOLDER, last changed AGE seconds ago.
void file_in(const std::filesystem::path& folder, const std::string& name, std::uintmax_t size, int age) {
  std::filesystem::create_directories(folder);
  { std::ofstream(folder / name, std::ios::binary); }
  std::filesystem::resize_file(folder / name, size);
  std::filesystem::last_write_time(folder / name,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::seconds(age));
}

TEST(ChatLog, AtStartUpTheOldestChatFilesGoUntilTheRestFitTheTotal) {
  struct Case {
    const char* what;
    std::uintmax_t total;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"everything fits", 4 * kMiB, {"chat_a.txt", "chat_b.txt", "chat_c.txt", "chat_d.txt"}},
      {"the oldest goes", 3 * kMiB, {"chat_b.txt", "chat_c.txt", "chat_d.txt"}},
      {"all but the newest go", kMiB, {"chat_d.txt"}},
      {"nothing is kept", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char name[] = "/tmp/velmoran_chat_total_XXXXXX";
    const std::filesystem::path folder = std::filesystem::path(mkdtemp(name)) / "logs";
    // Named against their age: the time of the last change decides.
    file_in(folder, "chat_a.txt", kMiB, 400);
    file_in(folder, "chat_c.txt", kMiB, 300);
    file_in(folder, "chat_b.txt", kMiB, 350);
    file_in(folder, "chat_d.txt", kMiB / 2, 100);
    file_in(folder, "server.log", 10 * kMiB, 500);  // not a chat file: neither counted nor removed
    file_in(folder, "chat_notes.md", 10 * kMiB, 500);
    velmoran::testing::MemoryLogCapture log;
    ChatLogSystem system(folder, [] { return march_first(); }, c.total);
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string file = entry.path().filename().string();
      if (file.ends_with(".txt")) kept.push_back(file);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, c.kept);
    EXPECT_TRUE(std::filesystem::exists(folder / "server.log"));
    EXPECT_TRUE(std::filesystem::exists(folder / "chat_notes.md"));
    EXPECT_EQ(log.count("[info] Chat log "), 4 - c.kept.size());
    std::filesystem::remove_all(folder.parent_path());
  }
}

// However much is said, the chat files hold the total, the current file and
// at most one tick's lines past it.
TEST(ChatLog, AFloodOfChatKeepsTheFilesWithinTheTotal) {
  char name[] = "/tmp/velmoran_chat_flood_XXXXXX";
  const std::filesystem::path folder = std::filesystem::path(mkdtemp(name)) / "logs";
  int clock_calls = 0;
  ecs::World world;
  ecs::ensure_access<ChatLogSystem>(world);
  ChatLogSystem system(folder, [&] { return march_first() + std::chrono::seconds(clock_calls++); }, 3 * kMiB);
  const ecs::Entity speaker = world.create_entity();
  // Control characters come out five times as long, escaped.
  const std::string line(512, '\x01');
  std::uintmax_t written = 0;
  for (int tick = 0; tick < 120; ++tick) {
    for (int i = 0; i < 40; ++i) world.fetch_mut<ChatLog>().add_line(speaker, line, false);
    system.run(world);
    written += 40 * 5 * line.size();
    std::uintmax_t held = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) held += entry.file_size();
    ASSERT_LE(held, 3 * kMiB + kChatLogFileLimit + 2 * 40 * (5 * line.size() + 64)) << "tick " << tick;
  }
  EXPECT_GT(written, 10 * kMiB);
  std::filesystem::remove_all(folder.parent_path());
}

TEST(ChatLog, TheTotalIsAWholeNumberOfMebibytesFromTheSettings) {
  const std::pair<const char*, std::uintmax_t> cases[] = {
      {"{}", 64 * kMiB},
      {R"({"chat":{"log_total_mib":10}})", 10 * kMiB},
      {R"({"chat":{"log_total_mib":0}})", 0},
      {R"({"chat":{"log_total_mib":-1}})", 64 * kMiB},
      {R"({"chat":{"log_total_mib":"lots"}})", 64 * kMiB},
      {R"({"chat":{"log_total_mib":18446744073709551615}})", 64 * kMiB},
  };
  for (const auto& [json, total] : cases) {
    EXPECT_EQ(read_chat_log_total(*Config::from_json_text(json)), total) << json;
  }
}

}  // namespace chat_logging_cases
}  // namespace velmoran::modules::chat

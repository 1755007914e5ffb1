#include "web_server/guards/used_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "utils/logging_setup.h"
#include "web_server/guards/manual_clock.h"

namespace velmoran::web_server {
namespace used_keys_cases {

using namespace std::chrono_literals;
using std::chrono::system_clock;
using testing::ManualClock;

// The monotonic and the wall clock of a register, both moved by the test.
class RegisterClocks {
 public:
  RegisterClocks() { wall_->store(kWallStart.time_since_epoch().count()); }
  UsedKeyRegister make(std::size_t capacity) const { return UsedKeyRegister(capacity, monotonic_.source(), wall()); }
  UsedKeyRegister::WallClock wall() const {
    return [wall = wall_] { return system_clock::time_point(system_clock::duration(wall->load())); };
  }
  system_clock::time_point wall_now() const { return wall()(); }
  // Moves both clocks to `seconds` after the start.
  void at(double seconds) { at(seconds, seconds); }
  void at(double monotonic_seconds, double wall_seconds) {
    monotonic_.set_seconds(monotonic_seconds);
    const auto offset = std::chrono::duration_cast<system_clock::duration>(std::chrono::duration<double>(wall_seconds));
    wall_->store((kWallStart + offset).time_since_epoch().count());
  }

  static constexpr system_clock::time_point kWallStart{std::chrono::seconds(1'700'000'000)};

 private:
  ManualClock monotonic_;
  std::shared_ptr<std::atomic<system_clock::rep>> wall_ = std::make_shared<std::atomic<system_clock::rep>>(0);
};

TEST(UsedKeyRegister, EachPurposeClaimsATicketOnce) {
  RegisterClocks clocks;
  auto reg = clocks.make(UsedKeyRegister::kDefaultCapacity);
  const auto valid_until = clocks.wall_now() + 60s;
  EXPECT_TRUE(reg.claim("ws_T", valid_until));
  EXPECT_FALSE(reg.claim("ws_T", valid_until));
  EXPECT_TRUE(reg.claim("gsf_T", valid_until));
  EXPECT_FALSE(reg.claim("gsf_T", valid_until));
  EXPECT_TRUE(reg.claim("ws_U", valid_until));
  EXPECT_FALSE(reg.claim("ws_T", valid_until));
  EXPECT_EQ(reg.size(), 3u);
}

TEST(UsedKeyRegister, ClaimLastsUntilTicketExpiryOrADayWhicheverIsLater) {
  struct Case {
    const char* name;
    double valid_for;  // seconds of ticket validity left at the claim
    double monotonic;  // seconds after the claim, by each clock
    double wall;
    bool claimable_again;
  };
  const Case cases[] = {
      {"short ticket, just under a day", 60, 86'399.999, 86'399.999, false},
      {"short ticket, a day later", 60, 86'400, 86'400, true},
      {"long ticket, a day later", 100'000, 86'400, 86'400, false},
      {"long ticket, just before it expires", 100'000, 99'999, 99'999, false},
      {"long ticket, expired", 100'000, 100'000, 100'000, true},
      {"wall clock set back: the ticket still verifies", 100'000, 100'000, 90'000, false},
      {"wall clock jumped ahead: the day still holds", 60, 3'600, 200'000, false},
      {"already expired ticket: the day still holds", -10, 86'399, 86'399, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterClocks clocks;
    auto reg = clocks.make(UsedKeyRegister::kDefaultCapacity);
    const auto valid_until = clocks.wall_now() + std::chrono::duration_cast<system_clock::duration>(
                                                      std::chrono::duration<double>(c.valid_for));
    ASSERT_TRUE(reg.claim("ws_T", valid_until));
    clocks.at(c.monotonic, c.wall);
    EXPECT_EQ(reg.claim("ws_T", valid_until), c.claimable_again);
    // Either way the key is remembered now.
    EXPECT_FALSE(reg.claim("ws_T", valid_until));
  }
}

class UsedKeyRegisterLog : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("velmoran_used_keys_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    log::LoggingSettings settings;
    settings.outputs.push_back({log::LogOutput::Kind::file, (folder_ / "server.log").string()});
    settings.root_level = log::Level::info;
    settings.pattern = "%l|%n|%v";
    ASSERT_FALSE(log::init_logging(settings).has_value());
  }
  void TearDown() override {
    log::uninstall_logger();
    std::filesystem::remove_all(folder_);
  }
  std::string log_text() const {
    log::flush();
    std::ifstream in(folder_ / "server.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::filesystem::path folder_;
};

std::size_t count_of(const std::string& text, std::string_view word) {
  std::size_t count = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

TEST_F(UsedKeyRegisterLog, FullRegisterRefusesNewClaimsAndForgetsNone) {
  RegisterClocks clocks;
  auto reg = clocks.make(3);
  const auto valid_until = clocks.wall_now() + 60s;
  for (const char* key : {"ws_secret-a", "ws_secret-b", "ws_secret-c"}) EXPECT_TRUE(reg.claim(key, valid_until));

  clocks.at(1);
  EXPECT_FALSE(reg.claim("ws_secret-d", valid_until));  // full: refused, warned
  EXPECT_FALSE(reg.claim("ws_secret-a", valid_until));  // still remembered
  clocks.at(30);
  EXPECT_FALSE(reg.claim("ws_secret-e", valid_until));  // warned already this minute
  clocks.at(61);
  EXPECT_FALSE(reg.claim("ws_secret-f", valid_until));  // warned again
  EXPECT_EQ(reg.size(), 3u);

  // Once the claims have aged out, they leave and make room.
  clocks.at(86'400);
  EXPECT_TRUE(reg.claim("ws_secret-d", clocks.wall_now() + 60s));
  EXPECT_EQ(reg.size(), 1u);
  EXPECT_TRUE(reg.claim("ws_secret-a", clocks.wall_now() + 60s));

  const std::string text = log_text();
  EXPECT_EQ(count_of(text, "warning|velmoran::web_server::router|Used ticket register is full"), 2u) << text;
  EXPECT_EQ(text.find("secret"), std::string::npos) << "a key reached the log: " << text;
}

TEST(UsedKeyRegister, RacingClaimsOfOneKeyGiveOneWinner) {
  UsedKeyRegister reg;
  constexpr int kThreads = 8;
  constexpr int kKeys = 2000;
  std::vector<std::atomic<int>> winners(kKeys);
  const auto valid_until = system_clock::now() + 60s;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int k = 0; k < kKeys; ++k) {
        if (reg.claim("ws_" + std::to_string(k), valid_until)) winners[k].fetch_add(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int k = 0; k < kKeys; ++k) EXPECT_EQ(winners[k].load(), 1) << k;
}

TEST(UsedKeyRegister, ProcessWideRegisterIsShared) {
  const auto valid_until = system_clock::now() + 60s;
  const std::string key = "gsf_process-wide-" + std::to_string(::getpid());
  EXPECT_TRUE(claim_ticket_once(key, valid_until));
  EXPECT_FALSE(claim_ticket_once(key, valid_until));
  EXPECT_FALSE(UsedKeyRegister::process_wide().claim(key, valid_until));
}

}  // namespace used_keys_cases
}  // namespace velmoran::web_server

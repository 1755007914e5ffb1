// The day as game clients hear of it: with a fast clock every whole hour is
// announced once and in order, a new day rewards no one who has not scored,
// and however often a client asks for the hour within one tick it gets one
// answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot {
namespace {

using namespace e2e;

// Two in-game hours a real second: a new hour every tenth tick, so that a
// slow tick on a busy machine still moves the clock by less than an hour.
class BotEndToEndFastDay : public BotEndToEnd {
 protected:
  std::string override_settings() const override { return R"({"daytime": {"tick": 2.0}})"; }
};

TEST_F(BotEndToEndFastDay, EveryWholeHourIsAnnouncedOnceAndInOrder) {
  BotFleet bots = fleet();
  const int bot = bots.add(identity(0), 71, "127.0.0.1");
  const std::vector<float>& hours = bots.session(bot).notices().hours;
  // A whole day and a bit: the clock wraps past midnight on the way.
  ASSERT_TRUE(bots.run_until([&] { return hours.size() >= 26; }, 40s)) << hours.size() << " hours\n" << log();
  // Each announcement names the next whole hour. A tick stalled for more
  // than half a second (a loaded machine) moves the clock past an hour at
  // once and announces only the hour it lands in: allow a few such skips,
  // never a repeat or a step back.
  std::size_t skips = 0;
  for (std::size_t i = 1; i < hours.size(); ++i) {
    const int before = static_cast<int>(std::floor(hours[i - 1]));
    const int now = static_cast<int>(std::floor(hours[i]));
    const int step = (now - before + 24) % 24;
    EXPECT_GE(step, 1) << "announcement " << i << ": " << hours[i - 1] << " then " << hours[i];
    EXPECT_LE(step, 3) << "announcement " << i << ": " << hours[i - 1] << " then " << hours[i];
    if (step != 1) ++skips;
    EXPECT_GE(hours[i], 0.0f);
    EXPECT_LT(hours[i], 24.0f);
  }
  EXPECT_LE(skips, 3u);
  // Midnight passed, but no player has scored: nobody is ranked, and no
  // reward is announced.
  EXPECT_TRUE(bots.session(bot).notices().rewards.empty());
}

// A stopped clock announces nothing: every DayTimeMessage is an answer.
class BotEndToEndStoppedDay : public BotEndToEnd {
 protected:
  std::string override_settings() const override { return R"({"daytime": {"tick": 0.0}})"; }
};

TEST_F(BotEndToEndStoppedDay, ManyRequestsInOneTickGetOneAnswer) {
  BotFleet bots = fleet();
  const int bot = bots.add(identity(0), 72, "127.0.0.1");
  ASSERT_TRUE(bots.run_until([&] { return bots.session(bot).spawned(); }, 30s)) << log();
  const std::vector<float>& hours = bots.session(bot).notices().hours;
  EXPECT_TRUE(hours.empty());

  // Five requests back to back land in one tick (two when a tick ends
  // between them).
  for (int i = 0; i < 5; ++i) bots.send(bot, bots.session(bot).request_day_time());
  ASSERT_TRUE(bots.run_until([&] { return !hours.empty(); }, 5s)) << log();
  bots.run_until([] { return false; }, 1s);
  EXPECT_GE(hours.size(), 1u);
  EXPECT_LE(hours.size(), 2u);
  for (const float hour : hours) EXPECT_EQ(hour, 0.0f) << "the clock starts at 0 h and stands";

  // A later request is answered again.
  const std::size_t before = hours.size();
  bots.send(bot, bots.session(bot).request_day_time());
  EXPECT_TRUE(bots.run_until([&] { return hours.size() == before + 1; }, 5s));
}

}  // namespace
}  // namespace velmoran::bot

// A ball on the map as a player finds it: a bot walks up to it, punches it,
// stands still, and sees it roll on away from where the blow found it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot::gadgets_cases {
namespace {

using namespace e2e;
using entities::EntityType;

// The spawn point stands at (87.04, 35.84); the ball 2.56 units east of it,
// a little north, with open ground beyond it to the east.
class BotEndToEndBall : public BotEndToEndOneSpawnPoint {
 protected:
  void prepare_folder() override {
    BotEndToEndOneSpawnPoint::prepare_folder();
    add_map_objects(R"(<object id="901" name="test ball" class="ball" x="8960" y="9184"><point/></object>)");
  }
};

float gap(std::pair<float, float> a, std::pair<float, float> b) { return std::hypot(a.first - b.first, a.second - b.second); }

TEST_F(BotEndToEndBall, ABotPunchesABallAndSeesItRoll) {
  BotFleet bots = fleet();
  const int bot = bots.add(identity(0), 93, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenWorld seen;
  std::set<std::uint64_t> balls;
  bots.session(bot).on_message = [&](const AnyMessage& m) {
    seen.see(m, codec);
    if (const auto* add = m.as<protos::ReplicateAdd>(); add && add->type == entities::entity_type_code(EntityType::Ball)) {
      balls.insert(add->id);
    }
  };
  bots.session(bot).steer(BotSteering{});
  std::uint64_t me = 0;
  std::optional<std::uint64_t> ball;
  ASSERT_TRUE(bots.run_until([&] {
    if (!bots.session(bot).spawned()) return false;
    me = bots.session(bot).own_id().value_or(0);
    for (const std::uint64_t id : balls) {
      if (seen.at.contains(id)) ball = id;
    }
    return seen.at.contains(me) && ball.has_value();
  }, 30s)) << log();
  constexpr float kFullHealth = 1000.0f;  // the bundled ball's
  EXPECT_LT(gap(seen.at.at(*ball), {89.6f, 36.16f}), 0.2f) << "the ball lies where the map put it";

  // Punch until the ball is seen hurt: a blow landed.
  ASSERT_TRUE(walk_up_and_punch(bots, bot, seen, me, *ball, [&] {
    return seen.health.contains(*ball) && seen.health.at(*ball) < kFullHealth;
  }, 60s))
      << log();
  bots.session(bot).steer(BotSteering{});
  const auto struck_at = seen.at.at(*ball);
  // The push of the blow carries it on, well beyond arm's length, while the
  // bot stands still.
  ASSERT_TRUE(bots.run_until([&] { return gap(seen.at.at(*ball), struck_at) > 3.0f; }, 30s))
      << "ball at " << seen.at.at(*ball).first << "," << seen.at.at(*ball).second << "; " << log();
  EXPECT_GT(gap(seen.at.at(*ball), seen.at.at(me)), 3.0f);
}

}  // namespace
}  // namespace velmoran::bot::gadgets_cases

// The same-user kick: every player of a user id with more than one player is
// kicked, once a second of game time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ecs/world.h"
#include "core/gameworld/log_capture.h"
#include "modules/authentication/systems/auth_kicksame.h"

namespace velmoran::modules::authentication {
namespace auth_kicksame_cases {

using entities::EntityType;

struct KickWorld {
  ecs::World world;
  ecs::ReaderId kick_reader;
  KickSameUserIdsSystem system;

  KickWorld() {
    world.register_component<AuthenticationComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.insert_resource(core::gameworld::Time{});
    world.insert_resource(core::gameworld::PerfStatistics{});
    kick_reader = world.insert_resource(ecs::EventChannel<network::KickEvent>{}).register_reader();
  }

  ecs::Entity signed_in(const std::string& user, EntityType kind) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, AuthenticationComponent{user});
    world.insert(e, entities::EntityTypeComponent{kind});
    world.maintain();
    return e;
  }

  void tick(double delta) {
    world.fetch_mut<core::gameworld::Time>().delta = delta;
    system.run(world);
  }

  std::vector<network::KickEvent> kicks() {
    std::vector<network::KickEvent> out;
    for (const auto& k : world.fetch_mut<ecs::EventChannel<network::KickEvent>>().read(kick_reader)) out.push_back(k);
    return out;
  }
};

std::vector<ecs::Entity> kicked(const std::vector<network::KickEvent>& kicks) {
  std::vector<ecs::Entity> out;
  for (const auto& k : kicks) {
    EXPECT_EQ(k.reason, std::optional<std::string>("Enter to another server (by kicksame)."));
    EXPECT_TRUE(k.entity.has_value());
    if (k.entity) out.push_back(*k.entity);
  }
  return out;
}

TEST(KickSameUserIds, KicksEveryPlayerOfAUserWithSeveralAndNoOneElse) {
  velmoran::testing::LogCapture log;
  KickWorld w;
  const ecs::Entity a = w.signed_in("u1", EntityType::Player);
  w.signed_in("u2", EntityType::Player);
  const ecs::Entity b = w.signed_in("u1", EntityType::Player);
  const ecs::Entity c = w.signed_in("u1", EntityType::Player);
  w.signed_in("u3", EntityType::Player);
  w.signed_in("u3", EntityType::Spectator);  // other kinds are not counted

  w.tick(1.5);
  EXPECT_EQ(kicked(w.kicks()), (std::vector<ecs::Entity>{a, b, c}));
  const std::string text = log.text();
  std::size_t lines = 0;
  for (std::size_t at = 0;
       (at = text.find("warning|velmoran::modules::authentication::auth_kicksame|[USER][KICK] [auth_kicksame]: u1\n", at)) !=
       std::string::npos;
       ++at)
    ++lines;
  EXPECT_EQ(lines, 3u) << text;
  EXPECT_TRUE(w.world.fetch<core::gameworld::PerfStatistics>().records.contains("KickSameUserIdsSystem"));
}

TEST(KickSameUserIds, ScansOnlyAfterMoreThanASecondAndThenOncePerSecond) {
  KickWorld w;
  w.signed_in("u1", EntityType::Player);
  w.signed_in("u1", EntityType::Player);

  // Four ticks of 0.25 s reach exactly 1 s: no scan yet.
  for (int tick = 0; tick < 4; ++tick) w.tick(0.25);
  EXPECT_TRUE(w.kicks().empty());
  w.tick(0.25);
  EXPECT_EQ(w.kicks().size(), 2u);

  // The countdown restarts from the full second; the overshoot is dropped.
  for (int tick = 0; tick < 4; ++tick) w.tick(0.25);
  EXPECT_TRUE(w.kicks().empty());
  w.tick(0.25);
  EXPECT_EQ(w.kicks().size(), 2u);

  // One long tick is one scan, not several.
  w.tick(5.0);
  EXPECT_EQ(w.kicks().size(), 2u);
}

}  // namespace auth_kicksame_cases
}  // namespace velmoran::modules::authentication

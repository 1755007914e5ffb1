// The team navigation: when all teams are sent and when only the updated ones,
// and what a team's TeamNavigationData holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/teams/teams_world.h"
#include "modules/transform/components.h"

namespace velmoran::modules::teams::testing {
namespace team_navigation_cases {

using entities::EntityType;

struct NavigationWorld : TeamsWorld {
  explicit NavigationWorld(double interval = 0.0)
      : TeamsWorld(R"({"teamnavigation": {"interval": )" + std::to_string(interval) + "}}") {}

  // A member with a body of the kind at the point.
  ecs::Entity member(std::uint64_t id, Vec2 at, EntityType kind = EntityType::Player) {
    const ecs::Entity e = player("P" + std::to_string(id), id);
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, entities::EntityTypeComponent{kind});
    world.maintain();
    return e;
  }

  void run_at(double total) {
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.delta = total - time.total;
    time.total = total;
    navigation.run(world);
  }

  // The team frames queued, each decoded, with the entity it names.
  std::vector<std::pair<ecs::Entity, protos::TeamNavigationData>> frames() {
    auto& items = world.fetch_mut<network::NetworkBroadcastQueue>().items;
    const auto& codec = world.fetch<network::NetworkCodec>().codec;
    std::vector<std::pair<ecs::Entity, protos::TeamNavigationData>> out;
    for (const auto& item : items) {
      const auto& to = std::get<network::BroadcastToTeam>(item.recipients);
      const network::AnyMessage decoded = codec.decode_message(std::get<protos::Bytes>(item.payload));
      const auto* data = decoded.as<protos::TeamNavigationData>();
      EXPECT_NE(data, nullptr);
      if (data != nullptr) out.emplace_back(to.entity, *data);
    }
    items.clear();
    return out;
  }

  // The admins whose teams were sent, in order.
  std::vector<ecs::Entity> sent_admins() {
    std::vector<ecs::Entity> admins;
    for (const auto& [admin, data] : frames()) admins.push_back(admin);
    return admins;
  }

  void update(std::uint64_t team) {
    world.fetch_mut<ecs::EventChannel<TeamNavigationUpdateEvent>>().write(TeamNavigationUpdateEvent{team});
  }
};

TEST(TeamNavigationSystem, AllTeamsGoOutOnlyOnceMoreThanTheIntervalHasPassed) {
  NavigationWorld w(2.0);
  const ecs::Entity red = w.member(1, {0, 0});
  const ecs::Entity blue = w.member(2, {0, 0});
  w.manager().create_team("Red", 1);
  w.manager().create_team("Blue", 2);

  struct Step {
    double at;
    std::vector<std::uint64_t> updates;  // written before the run
    bool all;                            // every team went out
    std::vector<ecs::Entity> only;       // else, the teams sent
  };
  const std::vector<Step> steps = {
      {1.0, {}, false, {}},
      {2.0, {1}, false, {blue}},  // exactly the interval is not more than it
      {2.5, {0}, true, {}},       // a full send leaves the update pending
      {3.0, {}, false, {red}},    // for the next run that is not one
      {4.0, {0, 7, 0, 1, 0}, false, {red, blue}},  // unknown teams send nothing, repeats once
      {4.5, {}, false, {}},
      {4.6, {}, true, {}},
  };
  for (const Step& step : steps) {
    for (const std::uint64_t team : step.updates) w.update(team);
    w.run_at(step.at);
    std::vector<ecs::Entity> sent = w.sent_admins();
    if (step.all) {
      EXPECT_EQ(sent.size(), 2u) << "at " << step.at;
      EXPECT_TRUE(std::find(sent.begin(), sent.end(), red) != sent.end()) << "at " << step.at;
      EXPECT_TRUE(std::find(sent.begin(), sent.end(), blue) != sent.end()) << "at " << step.at;
    } else {
      EXPECT_EQ(sent, step.only) << "at " << step.at;
    }
  }
}

TEST(TeamNavigationSystem, WithAnIntervalShorterThanATickUpdatesDoNotPileUp) {
  NavigationWorld w(0.0);
  w.member(1, {0, 0});
  w.manager().create_team("Red", 1);
  for (int tick = 1; tick <= 200; ++tick) {
    w.update(0);
    w.run_at(tick * 0.05);
    EXPECT_EQ(w.frames().size(), 1u) << "one full send per tick, tick " << tick;
    // The event read in the run is dropped with the next write.
    EXPECT_LE(w.world.fetch<ecs::EventChannel<TeamNavigationUpdateEvent>>().stored(), 1u) << "tick " << tick;
  }
}

TEST(TeamNavigationSystem, MembersArePlacedByTruncatedSaturatedPositionsWithTheirFlagsAndColour) {
  NavigationWorld w;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ecs::Entity admin = w.member(1, {12.9f, -3.7f});
  w.member(2, {3e10f, -3e10f});
  w.member(3, {nan, -0.9f}, EntityType::Spectator);
  const ecs::Entity gone = w.member(4, {1.0f, 1.0f});
  const ecs::Entity unplaced = w.player("P5", 5);  // no position
  accounts::AppearanceComponent look;
  look.primary_color_idx.value = 7.0f;
  w.world.insert(admin, look);
  w.world.maintain();
  TeamManager& m = w.manager();
  m.create_team("Red", 1);
  for (const std::uint64_t id : {2, 3, 4, 5}) {
    m.add_join_request(0, id);
    m.approve_join_request(m.join_requests.back().id, 1);
  }
  m.add_navigation_point(10, -20, "Base", 1, 5);
  m.add_navigation_point(0, 0, "", 1, 5);
  w.world.delete_entity(gone);
  w.world.maintain();
  (void)unplaced;

  w.run_at(1.0);
  const auto frames = w.frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].first, admin) << "for the team of the admin's entity";
  const protos::TeamNavigationData& data = frames[0].second;
  struct Shown {
    std::uint64_t member;
    std::int32_t x, y;
    std::uint32_t flags;
    float colour;
  };
  const std::vector<Shown> expected = {
      {1, 12, -3, 3, 7.0f},  // player and admin
      {2, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), 1, 0.0f},
      {3, 0, 0, 0, 0.0f},  // NaN gives 0; not a player character
  };
  ASSERT_EQ(data.members.size(), expected.size()) << "the gone and the unplaced member are left out";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(data.members[i].member, expected[i].member) << i;
    EXPECT_EQ(data.members[i].x, expected[i].x) << i;
    EXPECT_EQ(data.members[i].y, expected[i].y) << i;
    EXPECT_EQ(data.members[i].flags, expected[i].flags) << i;
    EXPECT_EQ(data.members[i].primary_color, expected[i].colour) << i;
  }
  ASSERT_EQ(data.points.size(), 2u);
  EXPECT_EQ(data.points[0].name, "Base");
  EXPECT_EQ(data.points[0].x, 10);
  EXPECT_EQ(data.points[0].y, -20);
  EXPECT_EQ(data.points[1].name, "");
}

TEST(TeamNavigationSystem, ATeamWhoseAdminHasNoEntitySendsNothingOneWithoutPointsAnEmptyList) {
  NavigationWorld w;
  w.member(1, {0, 0});
  w.manager().create_team("Red", 1);
  w.manager().create_team("Ghosts", 99);  // 99 is in no entity table entry
  w.run_at(1.0);
  const auto frames = w.frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].second.points.empty());
  EXPECT_EQ(frames[0].second.members.size(), 1u);
}

TEST(TeamNavigationSystem, AMissingOrUnreadableIntervalIsZero) {
  EXPECT_EQ(TeamNavigationSystem(Config::from_json_text("{}").value()).interval(), 0.0);
  EXPECT_EQ(TeamNavigationSystem(Config::from_json_text(R"({"teamnavigation": {"interval": "soon"}})").value())
                .interval(),
            0.0);
  EXPECT_EQ(TeamNavigationSystem(Config::from_json_text(R"({"teamnavigation": {"interval": 2.5}})").value())
                .interval(),
            2.5);
}

}  // namespace team_navigation_cases
}  // namespace velmoran::modules::teams::testing

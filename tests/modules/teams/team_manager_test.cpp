// The team manager's operations: what each one changes and records, in order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "modules/teams/components.h"
#include "modules/teams/module.h"

namespace velmoran::modules::teams {
namespace team_manager_cases {

std::string text(const TeamChange& change) {
  const auto n = [](std::uint64_t v) { return std::to_string(v); };
  return std::visit(
      [&](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, TeamCreated>) return "created " + n(c.team) + " " + c.name;
        if constexpr (std::is_same_v<C, TeamRemoved>) return "removed " + n(c.team) + " " + c.name;
        if constexpr (std::is_same_v<C, MemberJoin>) return "join " + n(c.team) + " " + n(c.player);
        if constexpr (std::is_same_v<C, MemberLeave>) return "leave " + n(c.team) + " " + n(c.player);
        if constexpr (std::is_same_v<C, BecomeAdmin>) return "admin " + n(c.team) + " " + n(c.player);
        if constexpr (std::is_same_v<C, JoinRequestRemoved>) {
          return "request removed " + n(c.request.id) + " " + n(c.request.team_id) + " " + n(c.request.requester);
        }
        if constexpr (std::is_same_v<C, JoinRequestCreated>) return "request created " + n(c.request);
        if constexpr (std::is_same_v<C, JoinRequestApproved>) return "approved " + n(c.request);
        if constexpr (std::is_same_v<C, JoinRequestDeclined>) return "declined " + n(c.request);
      },
      change);
}

std::vector<std::string> changes(TeamManager& manager) {
  std::vector<std::string> out;
  for (const TeamChange& change : manager.take_changes()) out.push_back(text(change));
  return out;
}

// Team 0 "Red" led by player 1 with members 2 and 3 (their requests, 0 and 1,
// were approved); team 1 "Blue" led by 4 alone. Pending requests: 2 from 5 to
// Red, 3 from 6 to Red, 4 from 5 to Blue.
TeamManager two_teams() {
  TeamManager m;
  m.create_team("Red", 1);
  m.create_team("Blue", 4);
  m.add_join_request(0, 2);
  m.add_join_request(0, 3);
  m.approve_join_request(0, 1);
  m.approve_join_request(1, 1);
  m.add_join_request(0, 5);
  m.add_join_request(0, 6);
  m.add_join_request(1, 5);
  (void)m.take_changes();
  return m;
}

TEST(TeamManagerChangeLog, EachOperationRecordsItsChangesInOrder) {
  struct Case {
    const char* what;
    std::function<void(TeamManager&)> act;
    std::vector<std::string> recorded;
  };
  const std::vector<Case> cases = {
      {"a first team in an empty manager",
       [](TeamManager& m) { m = TeamManager{}; m.create_team("Green", 9); },
       {"created 0 Green", "join 0 9", "admin 0 9"}},
      {"the admin of a team with members creates another: its requests go first, then it leaves",
       [](TeamManager& m) {
         m.add_join_request(1, 1);  // request 5, from Red's admin to Blue
         m.create_team("Gold", 1);
       },
       {"request created 5", "request removed 5 1 1", "leave 0 1", "admin 0 2", "created 2 Gold", "join 2 1",
        "admin 2 1"}},
      {"the last member leaves: the team goes, then each request for it, oldest first",
       [](TeamManager& m) {
         m.add_join_request(1, 7);
         m.leave_team(4);
       },
       {"request created 5", "leave 1 4", "removed 1 Blue", "request removed 4 1 5", "request removed 5 1 7"}},
      {"a member that is not the admin leaves: the unchanged admin is named again",
       [](TeamManager& m) { m.leave_team(2); },
       {"leave 0 2", "admin 0 1"}},
      {"approving a player with three requests removes all three in list order",
       [](TeamManager& m) {
         m.create_team("Gold", 8);  // team 2
         m.add_join_request(2, 5);  // request 5
         m.approve_join_request(4, 4);
       },
       {"created 2 Gold", "join 2 8", "admin 2 8", "request created 5", "approved 4", "join 1 5",
        "request removed 2 0 5", "request removed 4 1 5", "request removed 5 2 5"}},
      {"an approved member of another team leaves it before joining",
       [](TeamManager& m) {
         m.add_join_request(1, 3);  // request 5
         m.approve_join_request(5, 4);
       },
       {"request created 5", "approved 5", "leave 0 3", "admin 0 1", "join 1 3", "request removed 5 1 3"}},
      {"declining records the refusal and the removal; the other requests stay",
       [](TeamManager& m) { m.decline_join_request(3, 1); },
       {"declined 3", "request removed 3 0 6"}},
      {"the admin kicks a member", [](TeamManager& m) { m.kick_member(3, 1); }, {"leave 0 3", "admin 0 1"}},
      {"an admin that kicks itself leaves", [](TeamManager& m) { m.kick_member(1, 1); }, {"leave 0 1", "admin 0 2"}},
      {"a refreshed member leaves and joins again", [](TeamManager& m) { m.refresh_member(2); },
       {"leave 0 2", "join 0 2"}},
      {"three plus signs name the team Unknown", [](TeamManager& m) { m.create_team("+++", 8); },
       {"created 2 Unknown", "join 2 8", "admin 2 8"}},
      {"only the signs of the list stay beside letters and digits",
       [](TeamManager& m) { m.create_team("<A-b.c>[1]!@#$%^&*()_;:?{}= \u2116|~", 8); },
       {"created 2 <Abc>[1]!@#$%^*()_;?{}= \u2116", "join 2 8", "admin 2 8"}},
      {"letters of every script stay with their vowel signs; other symbols go",
       [](TeamManager& m) { m.create_team("\u0422\u0438\u043c \u091f\u0940\u092e \u2728\u00b2", 8); },
       {"created 2 \u0422\u0438\u043c \u091f\u0940\u092e \u00b2", "join 2 8", "admin 2 8"}},
      {"names differing only in case are different names", [](TeamManager& m) { m.create_team("red", 8); },
       {"created 2 red", "join 2 8", "admin 2 8"}},
  };
  for (const Case& c : cases) {
    TeamManager m = two_teams();
    c.act(m);
    EXPECT_EQ(changes(m), c.recorded) << c.what;
  }
}

TEST(TeamManagerChangeLog, RefusedRequestsChangeNothingAndRecordNothing) {
  struct Case {
    const char* what;
    std::function<void(TeamManager&)> refused;
    std::function<void(TeamManager&)> before = [](TeamManager&) {};
  };
  const std::vector<Case> cases = {
      {"a taken name", [](TeamManager& m) { m.create_team("Red", 8); }},
      {"a name whose clean form is taken", [](TeamManager& m) { m.create_team("R-e-d", 8); }},
      {"a second name of dropped characters while Unknown exists", [](TeamManager& m) { m.create_team("---", 9); },
       [](TeamManager& m) { m.create_team("+++", 8); }},
      {"leaving while in no team", [](TeamManager& m) { m.leave_team(5); }},
      {"a kick by a member that is not the admin", [](TeamManager& m) { m.kick_member(3, 2); }},
      {"a kick of a member of another team", [](TeamManager& m) { m.kick_member(4, 1); }},
      {"a kick by a player in no team", [](TeamManager& m) { m.kick_member(2, 5); }},
      {"an approval by a member that is not the admin", [](TeamManager& m) { m.approve_join_request(2, 2); }},
      {"an approval by the admin of another team", [](TeamManager& m) { m.approve_join_request(2, 4); }},
      {"an approval of an unknown request", [](TeamManager& m) { m.approve_join_request(99, 1); }},
      {"a refusal by a member that is not the admin", [](TeamManager& m) { m.decline_join_request(2, 3); }},
      {"a refusal of an unknown request", [](TeamManager& m) { m.decline_join_request(99, 1); }},
      {"asking to join one's own team", [](TeamManager& m) { m.add_join_request(0, 2); }},
      {"asking to join an unknown team", [](TeamManager& m) { m.add_join_request(7, 5); }},
      {"asking the same team twice", [](TeamManager& m) { m.add_join_request(0, 5); }},
      {"refreshing a player in no team", [](TeamManager& m) { m.refresh_member(5); }},
      {"a point by a member that is not the admin", [](TeamManager& m) { m.add_navigation_point(1, 2, "x", 2, 5); }},
  };
  for (const Case& c : cases) {
    TeamManager m = two_teams();
    c.before(m);
    (void)m.take_changes();
    const TeamManager before = m;
    c.refused(m);
    EXPECT_EQ(changes(m), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(m.members, before.members) << c.what;
    EXPECT_EQ(m.team_names, before.team_names) << c.what;
    EXPECT_EQ(m.member_to_team, before.member_to_team) << c.what;
    EXPECT_EQ(m.join_requests, before.join_requests) << c.what;
    EXPECT_EQ(m.team_points, before.team_points) << c.what;
    EXPECT_EQ(m.next_team_id, before.next_team_id) << c.what;
    EXPECT_EQ(m.next_request_id, before.next_request_id) << c.what;
  }
}

TEST(TeamManager, IdsCountUpFromZeroAndAreNeverGivenAgain) {
  TeamManager m;
  EXPECT_EQ(m.create_team("A", 1), 0u);
  EXPECT_EQ(m.create_team("B", 2), 1u);
  m.leave_team(2);
  EXPECT_EQ(m.create_team("B", 2), 2u) << "a deleted team's id stays used";
  m.add_join_request(0, 3);
  m.add_join_request(2, 3);
  m.decline_join_request(0, 1);
  m.add_join_request(0, 3);
  ASSERT_EQ(m.join_requests.size(), 2u);
  EXPECT_EQ(m.join_requests[0].id, 1u);
  EXPECT_EQ(m.join_requests[1].id, 2u);
}

TEST(TeamManager, LeavingKeepsTheOthersInJoiningOrderAndTheNextBecomesAdmin) {
  TeamManager m = two_teams();
  m.leave_team(1);
  EXPECT_EQ(m.team_members(0), (std::vector<std::uint64_t>{2, 3}));
  EXPECT_EQ(m.team_admin(0), 2u);
  EXPECT_FALSE(m.team_of(1));
  EXPECT_EQ(m.join_requests.size(), 3u) << "the requests for a team that stays are kept";
  m.leave_team(2);
  m.leave_team(3);
  EXPECT_FALSE(m.team_members(0));
  EXPECT_FALSE(m.team_names.contains(0));
  EXPECT_FALSE(m.team_points.contains(0));
  ASSERT_EQ(m.join_requests.size(), 1u) << "only the request for Blue is left";
  EXPECT_EQ(m.join_requests[0].team_id, 1u);
}

TEST(TeamManager, ATeamHoldsSixPointsAndRemovingTakesOnlyThePointAtThatSpot) {
  TeamManager m = two_teams();
  for (int i = 0; i < 7; ++i) m.add_navigation_point(i, 0, "p" + std::to_string(i), 1, 5);
  ASSERT_EQ(m.team_points.at(0).size(), 6u);
  EXPECT_EQ(m.team_points.at(0).front().name, "p1") << "the seventh pushed out the oldest";

  m.team_points.at(0).clear();
  m.add_navigation_point(10, 20, "here", 1, 5);
  m.add_navigation_point(10, 99, "same x", 1, 5);
  m.add_navigation_point(-5, 20, "same y", 1, 5);
  m.remove_navigation_points(10, 20, 2);  // not the admin
  EXPECT_EQ(m.team_points.at(0).size(), 3u);
  m.remove_navigation_points(10, 20, 1);
  EXPECT_EQ(m.team_points.at(0), (std::vector<TeamPoint>{{"same x", 10, 99}, {"same y", -5, 20}}));
  EXPECT_TRUE(m.take_changes().empty()) << "points are sent by the navigation, not announced";
}

TEST(TeamManager, TeammatesAreEqualIdsOrMembersOfOneTeam) {
  const TeamManager m = two_teams();
  EXPECT_TRUE(m.are_teammates(5, 5)) << "a player in no team with itself";
  EXPECT_TRUE(m.are_teammates(2, 3));
  EXPECT_FALSE(m.are_teammates(1, 4));
  EXPECT_FALSE(m.are_teammates(1, 5));
  EXPECT_FALSE(m.are_teammates(5, 6));
}

TEST(TeamManager, TheTeamModuleRecordsTheSixTableSizes) {
  ecs::World world;
  TeamManager m = two_teams();
  m.add_navigation_point(1, 1, "p", 1, 5);
  m.refresh_member(2);
  world.insert_resource(std::move(m));
  core::gameworld::MemoryStatistics stats;
  world_module().record_memory(world, stats);
  const std::unordered_map<std::string, std::int32_t> expected = {
      {"teams:members", 2},      {"teams:team_names", 2}, {"teams:team_points", 2},
      {"teams:member_to_team", 4}, {"teams:changelog", 2},  {"teams:join_requests", 3},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(stats.counts.at(key), value) << key;

  ecs::World without_teams;
  core::gameworld::MemoryStatistics none;
  world_module().record_memory(without_teams, none);
  EXPECT_TRUE(none.counts.empty());
}

}  // namespace team_manager_cases
}  // namespace velmoran::modules::teams

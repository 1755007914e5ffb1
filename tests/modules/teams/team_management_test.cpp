// The team management system: requests from the clients' received messages,
// the notices each player is sent, the team components and the game-mode gate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/gamemode/components.h"
#include "modules/network/protos/main.msg.h"
#include "modules/teams/teams_world.h"

namespace velmoran::modules::teams::testing {
namespace team_management_cases {

using Texts = std::vector<std::string>;

protos::PlayerCreateTeam create(std::string name) {
  protos::PlayerCreateTeam m;
  m.name = std::move(name);
  return m;
}
protos::PlayerJoinTeam join(std::uint64_t team) {
  protos::PlayerJoinTeam m;
  m.team_id = team;
  return m;
}
protos::PlayerApproveRequest approve(std::uint64_t request) {
  protos::PlayerApproveRequest m;
  m.request_id = request;
  return m;
}
protos::PlayerCreateTeamNavigationPoint point(std::int32_t x, std::int32_t y, std::string name) {
  protos::PlayerCreateTeamNavigationPoint m;
  m.x = x;
  m.y = y;
  m.name = std::move(name);
  return m;
}

// Ann (101) leads team 0 "Wolves" with Bob (102) and Cid (103) in joining
// order; Dan (104) has asked to join (request 2); everyone's queues are empty.
struct ThreeWolves : TeamsWorld {
  ecs::Entity ann = player("Ann", 101), bob = player("Bob", 102), cid = player("Cid", 103), dan = player("Dan", 104);

  ThreeWolves() {
    send(ann, create("Wolves"));
    send(bob, join(0));
    send(cid, join(0));
    manage();
    send(ann, approve(0));
    send(ann, approve(1));
    manage();
    send(dan, join(0));
    manage();
    for (ecs::Entity e : {ann, bob, cid, dan}) {
      (void)sent_to(e);
      clean(e);
    }
    (void)broadcasts();
  }

  // Marks the team component as replicated, as the replication pass would.
  void clean(ecs::Entity e) {
    auto& team = *world.get_mut<TeamComponent>(e);
    team.team_id.dirty = team.team_name.dirty = team.is_admin.dirty = false;
  }
};

TEST(TeamManagementSystem, ACreatedTeamIsAnnouncedToAllAndItsCreatorIsItsAdmin) {
  TeamsWorld w;
  const ecs::Entity ann = w.player("Ann", 101);
  const ecs::Entity bob = w.player("Bob", 102);
  w.send(ann, create("  Wolves  "));
  w.manage();

  EXPECT_EQ(w.broadcasts(), (Texts{"all TeamCreated 0 Wolves"})) << "encoded once, for every client";
  EXPECT_EQ(w.sent_to(ann), (Texts{"MemberJoin 0 101 Ann", "BecomeAdmin 0"}));
  EXPECT_EQ(w.sent_to(bob), Texts{});
  const TeamComponent& team = *w.world.get<TeamComponent>(ann);
  EXPECT_EQ(team.team_id.value, 0u);
  EXPECT_EQ(team.team_name.value, "Wolves");
  EXPECT_TRUE(team.is_admin.value);
  EXPECT_TRUE(team.team_id.dirty && team.team_name.dirty && team.is_admin.dirty);
  EXPECT_FALSE(w.world.get<TeamComponent>(bob)->team_id.dirty);
}

TEST(TeamManagementSystem, AJoinRequestIsShownToTheRequesterThenTheAdminAndApprovalTellsEveryMember) {
  ThreeWolves w;
  const ecs::Entity eve = w.player("Eve", 105);
  w.send(eve, join(0));
  w.manage();
  EXPECT_EQ(w.sent_to(eve), (Texts{"RequestCreated 3 0 Eve"}));
  EXPECT_EQ(w.sent_to(w.ann), (Texts{"RequestCreated 3 0 Eve"}));
  EXPECT_EQ(w.sent_to(w.bob), Texts{});

  w.send(w.ann, approve(3));
  w.manage();
  const Texts joined = {"MemberJoin 0 105 Eve"};
  EXPECT_EQ(w.sent_to(w.bob), joined);
  EXPECT_EQ(w.sent_to(w.cid), joined);
  EXPECT_EQ(w.sent_to(eve), (Texts{"MemberJoin 0 105 Eve", "RequestRemoved 3"}));
  EXPECT_EQ(w.sent_to(w.ann), (Texts{"MemberJoin 0 105 Eve", "RequestRemoved 3"}));

  // With the admin gone from the world, only the requester hears of a request.
  w.world.delete_entity(w.ann);
  w.world.maintain();
  const ecs::Entity fay = w.player("Fay", 106);
  w.send(fay, join(0));
  w.manage();
  EXPECT_EQ(w.sent_to(fay), (Texts{"RequestCreated 4 0 Fay"}));
}

TEST(TeamManagementSystem, WhenTheAdminOfThreeLeavesEachMemberHearsItsOwnShare) {
  ThreeWolves w;
  w.send(w.ann, protos::PlayerLeaveTeam{});
  w.manage();

  EXPECT_EQ(w.sent_to(w.ann), Texts{}) << "no longer a member";
  EXPECT_EQ(w.sent_to(w.bob), (Texts{"MemberLeave 0 101", "BecomeAdmin 0", "RequestCreated 2 0 Dan"}));
  EXPECT_EQ(w.sent_to(w.cid), (Texts{"MemberLeave 0 101"}));
  EXPECT_EQ(w.sent_to(w.dan), Texts{});
  EXPECT_EQ(w.broadcasts(), Texts{});

  const TeamComponent& ann = *w.world.get<TeamComponent>(w.ann);
  EXPECT_EQ(ann.team_id.value, std::nullopt);
  EXPECT_EQ(ann.team_name.value, std::nullopt);
  EXPECT_FALSE(ann.is_admin.value);
  EXPECT_TRUE(ann.team_id.dirty && ann.is_admin.dirty);
  const TeamComponent& bob = *w.world.get<TeamComponent>(w.bob);
  EXPECT_TRUE(bob.is_admin.value && bob.is_admin.dirty);
  const TeamComponent& cid = *w.world.get<TeamComponent>(w.cid);
  EXPECT_FALSE(cid.team_id.dirty || cid.team_name.dirty || cid.is_admin.dirty) << "the third member is unchanged";
}

TEST(TeamManagementSystem, AMemberThatIsNotTheAdminLeavingRemindsTheAdminOfTheRequests) {
  ThreeWolves w;
  w.send(w.cid, protos::PlayerLeaveTeam{});
  w.manage();
  EXPECT_EQ(w.sent_to(w.ann), (Texts{"MemberLeave 0 103", "BecomeAdmin 0", "RequestCreated 2 0 Dan"}));
  EXPECT_EQ(w.sent_to(w.bob), (Texts{"MemberLeave 0 103"}));
  EXPECT_FALSE(w.world.get<TeamComponent>(w.ann)->is_admin.dirty) << "the admin flag did not change";
}

TEST(TeamManagementSystem, TheLastMemberLeavingRemovesTheTeamForAllWithoutTellingTheRequesters) {
  ThreeWolves w;
  for (ecs::Entity e : {w.cid, w.bob, w.ann}) w.send(e, protos::PlayerLeaveTeam{});
  w.manage();
  EXPECT_EQ(w.broadcasts(), (Texts{"all TeamRemoved 0"}));
  EXPECT_EQ(w.sent_to(w.dan), Texts{}) << "the team is gone when its requests' removal is handled";
  EXPECT_TRUE(w.manager().join_requests.empty());
}

TEST(TeamManagementSystem, ANewNameReachesEveryMemberAsALeaveAndAJoin) {
  ThreeWolves w;
  w.world.get_mut<NameComponent>(w.bob)->name.set("Bobby");
  w.manage();
  const Texts anew = {"MemberLeave 0 102", "MemberJoin 0 102 Bobby"};
  for (ecs::Entity e : {w.ann, w.bob, w.cid}) EXPECT_EQ(w.sent_to(e), anew);
  EXPECT_EQ(w.sent_to(w.dan), Texts{});
}

TEST(TeamManagementSystem, TheListsAreAnsweredOnlyForKnownTeamsAndOnlyOncePerTick) {
  TeamsWorld empty;
  const ecs::Entity zed = empty.player("Zed", 9);
  empty.send(zed, protos::PlayerTeamListRequest{});
  empty.send(zed, protos::PlayerTeamMembersRequest{});
  empty.manage();
  EXPECT_EQ(empty.sent_to(zed), (Texts{"List []"})) << "no team 0: no member list; the team list is still sent";

  ThreeWolves w;
  w.world.delete_entity(w.cid);  // its member without a live entity is left out
  w.world.maintain();
  protos::PlayerTeamMembersRequest members;
  members.team_id = 0;
  w.send(w.dan, members);
  w.send(w.dan, members);
  w.send(w.dan, protos::PlayerTeamListRequest{});
  w.send(w.dan, protos::PlayerTeamListRequest{});
  w.manage();
  EXPECT_EQ(w.sent_to(w.dan), (Texts{"Members 0 [101,102] [Ann,Bob]", "List [0:Wolves:3]"}));
}

TEST(TeamManagementSystem, BadRequestsAreDroppedSilently) {
  struct Case {
    const char* what;
    std::function<void(ThreeWolves&)> send;
  };
  const std::vector<Case> cases = {
      {"a name over 128 bytes", [](ThreeWolves& w) { w.send(w.dan, create(std::string(129, 'a'))); }},
      {"a name over 128 bytes only with its surrounding blanks",
       [](ThreeWolves& w) { w.send(w.dan, create("    " + std::string(120, 'a') + "     ")); }},
      {"a name of white space only", [](ThreeWolves& w) { w.send(w.dan, create(" \t\u3000 ")); }},
      {"a taken name", [](ThreeWolves& w) { w.send(w.dan, create("Wolves")); }},
      {"a second create in the tick, after a refused first",
       [](ThreeWolves& w) {
         w.send(w.dan, create("Wolves"));
         w.send(w.dan, create("Bears"));
       }},
      {"a join request for an unknown team", [](ThreeWolves& w) { w.send(w.dan, join(7)); }},
      {"an approval of an unknown request", [](ThreeWolves& w) { w.send(w.ann, approve(9)); }},
      {"an approval by a member that is not the admin", [](ThreeWolves& w) { w.send(w.bob, approve(2)); }},
      {"a refusal by a member that is not the admin",
       [](ThreeWolves& w) {
         protos::PlayerDeclineRequest m;
         m.request_id = 2;
         w.send(w.cid, m);
       }},
      {"a kick by a member that is not the admin",
       [](ThreeWolves& w) {
         protos::PlayerKickRequest m;
         m.id = 101;
         w.send(w.bob, m);
       }},
      {"a leave by a player in no team", [](ThreeWolves& w) { w.send(w.dan, protos::PlayerLeaveTeam{}); }},
      {"a create message of another content kind",
       [](ThreeWolves& w) {
         protos::ChatMessageInput chat;
         chat.message = "Bears";
         w.world.get_mut<network::NetworkComponent>(w.dan)->received.push_back(
             {protos::MessageType::PlayerCreateTeam, std::make_unique<protos::ChatMessageInput>(chat)});
       }},
  };
  for (const Case& c : cases) {
    ThreeWolves w;
    const TeamManager before = w.manager();
    c.send(w);
    w.manage();
    for (ecs::Entity e : {w.ann, w.bob, w.cid, w.dan}) EXPECT_EQ(w.sent_to(e), Texts{}) << c.what;
    EXPECT_EQ(w.broadcasts(), Texts{}) << c.what;
    EXPECT_EQ(w.manager().members, before.members) << c.what;
    EXPECT_EQ(w.manager().join_requests, before.join_requests) << c.what;
    EXPECT_EQ(w.manager().next_team_id, before.next_team_id) << c.what;
  }
}

TEST(TeamManagementSystem, ANameIsCutToNineteenGraphemeClustersNeverInsideOne) {
  TeamsWorld w;
  const ecs::Entity ann = w.player("Ann", 101);
  const ecs::Entity bob = w.player("Bob", 102);
  w.send(ann, create(std::string(40, 'x')));
  // A syllable of a consonant and its vowel sign: one cluster, two code points.
  std::string syllables;
  for (int i = 0; i < 20; ++i) syllables += "\u091f\u0940";
  w.send(bob, create(syllables));
  w.manage();
  EXPECT_EQ(w.manager().team_names.at(0), std::string(19, 'x'));
  EXPECT_EQ(w.manager().team_names.at(1), syllables.substr(0, 19 * 6));
}

TEST(TeamManagementSystem, TeamAndPointNamesAreCleanedAndCutBeforeTheWordFilterSeesThem) {
  // What the filter is shown is what the clients get: a sign that cleaning
  // drops cannot join a word's halves after the filter let them through, nor
  // the cut make a listed word of a longer one.
  struct Case {
    const char* what;
    std::string sent;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"dots between the letters", "f.u.c.k", "****"},
      {"hyphen", "fu-ck", "****"},
      {"comma", "fu,ck", "****"},
      {"plus signs", "f+u+c+k", "****"},
      {"zero-width space", "fu\u200Bck", "****"},
      {"soft hyphen", "fu\u00ADck", "****"},
      {"the cut makes the listed word", "abcdefghijklmn shitty", "abcdefghijklmn ****"},
      {"a listed word cut short is no longer one", " abcdefghijklmnop fuck ", "abcdefghijklmnop fu"},
      {"capitals and a look-alike", "FUCK th1s", "**** th1s"},
      {"signs a name may hold stay", "<Wolves> #1!", "<Wolves> #1!"},
      {"a trailing dropped sign leaves no blank", "Wolves .", "Wolves"},
  };
  for (const Case& c : cases) {
    TeamsWorld w;
    const ecs::Entity ann = w.player("Ann", 101);
    w.send(ann, create(c.sent));
    w.send(ann, point(1, 2, c.sent));
    w.manage();
    ASSERT_EQ(w.manager().team_names.count(0), 1u) << c.what;
    EXPECT_EQ(w.manager().team_names.at(0), c.kept) << c.what;
    EXPECT_EQ(w.broadcasts(), (Texts{"all TeamCreated 0 " + c.kept})) << c.what;
    EXPECT_EQ(w.world.get<TeamComponent>(ann)->team_name.value, c.kept) << c.what;
    EXPECT_EQ(w.manager().team_points.at(0), (std::vector<TeamPoint>{{c.kept, 1, 2}})) << c.what;
  }

  // A name of signs only still makes a team, as before: it is "Unknown".
  TeamsWorld w;
  const ecs::Entity ann = w.player("Ann", 101);
  w.send(ann, create("..."));
  w.manage();
  EXPECT_EQ(w.manager().team_names.at(0), "Unknown");
}

TEST(TeamManagementSystem, TeamRequestsAreIgnoredInTheTradeSoloAndBattleRoyaleModes) {
  using gamemode::GameMode;
  const std::vector<std::pair<GameMode, bool>> modes = {
      {GameMode::Standard, true}, {GameMode::Trade, false},      {GameMode::Solo, false},
      {GameMode::Pvp, true},      {GameMode::BattleRoyale, false}, {GameMode::Vizedivizi, true},
  };
  for (const auto& [mode, teams_on] : modes) {
    TeamsWorld w;
    w.world.fetch_mut<gamemode::GameModeResource>().mode = mode;
    const ecs::Entity ann = w.player("Ann", 101);
    w.send(ann, create("Wolves"));
    w.manage();
    EXPECT_EQ(w.manager().members.size(), teams_on ? 1u : 0u) << static_cast<int>(mode);
    EXPECT_EQ(w.world.get<TeamComponent>(ann)->team_id.value.has_value(), teams_on) << static_cast<int>(mode);
    EXPECT_EQ(w.sent_to(ann).empty(), !teams_on) << static_cast<int>(mode);
  }
}

TEST(TeamManagementSystem, PointRequestsAskForTheTeamMapOnlyWhenThePointsChange) {
  ThreeWolves w;
  auto& updates = w.world.fetch_mut<ecs::EventChannel<TeamNavigationUpdateEvent>>();
  const ecs::ReaderId reader = updates.register_reader();
  const auto remove = [](std::int32_t x, std::int32_t y) {
    protos::PlayerRemoveTeamNavigationPoint m;
    m.x = x;
    m.y = y;
    return m;
  };
  const auto updated_teams = [&] {
    std::vector<std::uint64_t> teams;
    for (const auto& update : w.world.fetch<ecs::EventChannel<TeamNavigationUpdateEvent>>().read(reader)) {
      teams.push_back(update.team_id);
    }
    return teams;
  };

  // Refused or empty-handed requests change nothing and ask for nothing.
  w.send(w.bob, point(1, 2, "not the admin's"));
  w.send(w.cid, point(3, 4, std::string(129, 'n')));  // too long: ignored entirely
  w.send(w.dan, point(5, 6, "in no team"));
  w.send(w.ann, remove(7, 8));  // no point there
  w.send(w.bob, remove(7, 8));
  w.manage();
  EXPECT_EQ(updated_teams(), std::vector<std::uint64_t>{});

  w.send(w.ann, point(10, 20, "  Base  "));
  w.send(w.bob, remove(10, 20));  // not the admin: the point stays
  w.manage();
  EXPECT_EQ(w.manager().team_points.at(0), (std::vector<TeamPoint>{{"Base", 10, 20}}));
  EXPECT_EQ(updated_teams(), std::vector<std::uint64_t>{0});

  w.send(w.ann, remove(10, 20));
  w.send(w.ann, remove(10, 20));  // gone already
  w.manage();
  EXPECT_TRUE(w.manager().team_points.at(0).empty());
  EXPECT_EQ(updated_teams(), std::vector<std::uint64_t>{0});
}

TEST(TeamManagementSystem, APlayerCreatesAtMostOneTeamInFiveSecondsOfGameTime) {
  TeamsWorld w;
  const ecs::Entity ann = w.player("Ann", 101);
  const ecs::Entity bob = w.player("Bob", 102);
  struct Step {
    double at;
    bool ann_creates;  // Ann asks for a team named after the step
    bool bob_creates;
    Texts heard;       // what every client was told
  };
  const std::vector<Step> steps = {
      {0.0, true, false, {"all TeamCreated 0 A0"}},
      {1.0, true, true, {"all TeamCreated 1 B1"}},  // Ann waits, Bob has his first
      {4.95, true, false, {}},
      {5.0, true, true, {"all TeamRemoved 0", "all TeamCreated 2 A3"}},  // Bob's pause began at 1
      {6.0, false, true, {"all TeamRemoved 1", "all TeamCreated 3 B4"}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    w.world.fetch_mut<core::gameworld::Time>().total = step.at;
    if (step.ann_creates) w.send(ann, create("A" + std::to_string(i)));
    if (step.bob_creates) w.send(bob, create("B" + std::to_string(i)));
    w.manage();
    EXPECT_EQ(w.broadcasts(), step.heard) << "at " << step.at;
  }
  // A refused name starts no pause: the next request may create at once.
  TeamsWorld taken;
  const ecs::Entity cid = taken.player("Cid", 103);
  const ecs::Entity dan = taken.player("Dan", 104);
  taken.send(cid, create("Wolves"));
  taken.manage();
  taken.send(dan, create("Wolves"));
  taken.manage();
  taken.send(dan, create("Bears"));
  taken.manage();
  EXPECT_EQ(taken.broadcasts(), (Texts{"all TeamCreated 0 Wolves", "all TeamCreated 1 Bears"}));
}

}  // namespace team_management_cases
}  // namespace velmoran::modules::teams::testing

// Teams end to end: two players of the server's own world (bundled settings
// and map), connected over loopback WebSocket and stepped through the real
// game loop, form a team by create, join request and approval, and then see
// each other and the admin's point on the team map; a client that only
// watches hears of the new team and of nothing inside it. Each check reads
// what the clients are really sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection_flow.h"
#include "interaction_flow.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/team.msg.h"

namespace velmoran::server::team_flow_test_cases {
namespace {

class TeamFlow : public interaction_flow::InteractionFlow {
 protected:
  // A connected client that never spawns: a spectator of the world.
  std::unique_ptr<Player> watch() {
    auto watcher = std::make_unique<Player>();
    watcher->client = connect();
    watcher->entity = join(*watcher->client).first;
    return watcher;
  }

  // The team state the client was last told of the player `id`.
  struct ToldTeam {
    std::optional<std::uint64_t> team_id;
    std::optional<std::string> team_name;
    std::optional<bool> is_admin;
  };
  ToldTeam told_team(const Player& viewer, std::uint64_t id) const {
    ToldTeam told;
    for (const auto& repl : component_about<protos::TeamComponentRepl>(viewer.heard, id)) {
      if (repl.team_id) told.team_id = repl.team_id->value;
      if (repl.team_name) told.team_name = repl.team_name->value;
      if (repl.is_admin) told.is_admin = repl.is_admin->value;
    }
    return told;
  }
};

TEST_F(TeamFlow, TwoPlayersFormATeamAndSeeEachOtherAndTheAdminsPointOnTheTeamMap) {
  auto ann = enter("team-flow-ann");
  auto bob = enter("team-flow-bob");
  ASSERT_TRUE(ann->id != 0 && bob->id != 0);
  const std::vector<Player*> both = {ann.get(), bob.get()};
  auto watcher = watch();
  const std::vector<Player*> all = {ann.get(), bob.get(), watcher.get()};
  // Side by side, so that each sees the other's team state replicated.
  const Vec2 at = position_of(ann->entity);
  place(*bob, {at.x + 2.0f, at.y});

  protos::PlayerCreateTeam create;
  create.name = "  Wolves ";
  send(*ann, create);
  const auto heard_of_team = [](const Player* p) { return !all_of<protos::NotifyTeamCreated>(p->heard).empty(); };
  ASSERT_TRUE(run_until(all, [&] { return std::all_of(all.begin(), all.end(), heard_of_team); }))
      << "every client hears of a new team, the spectator's too";
  const protos::NotifyTeamCreated created = all_of<protos::NotifyTeamCreated>(bob->heard).front();
  EXPECT_EQ(created.team_name, "Wolves");
  for (const Player* p : all) {
    EXPECT_EQ(all_of<protos::NotifyTeamCreated>(p->heard).size(), 1u);
    EXPECT_EQ(all_of<protos::NotifyTeamCreated>(p->heard).front().team_id, created.team_id);
  }
  ASSERT_FALSE(all_of<protos::NotifyBecomeAdmin>(ann->heard).empty());
  EXPECT_EQ(all_of<protos::NotifyBecomeAdmin>(ann->heard).front().team_id, created.team_id);

  protos::PlayerJoinTeam join;
  join.team_id = created.team_id;
  send(*bob, join);
  ASSERT_TRUE(run_until(both, [&] { return !all_of<protos::NotifyJoinRequestCreated>(ann->heard).empty(); }))
      << "the admin hears of the request";
  const protos::NotifyJoinRequestCreated request = all_of<protos::NotifyJoinRequestCreated>(ann->heard).front();
  EXPECT_EQ(request.team_id, created.team_id);
  EXPECT_FALSE(request.from_name.empty());

  protos::PlayerApproveRequest approve;
  approve.request_id = request.id;
  send(*ann, approve);
  const auto joined = [&](const Player& p) {
    const auto notices = all_of<protos::NotifyMemberJoin>(p.heard);
    return std::any_of(notices.begin(), notices.end(), [&](const auto& n) { return n.member_id == bob->id; });
  };
  ASSERT_TRUE(run_until(all, [&] { return joined(*ann) && joined(*bob); })) << "both members hear of the join";
  for (const auto& notice : all_of<protos::NotifyMemberJoin>(bob->heard)) {
    if (notice.member_id != bob->id) continue;
    EXPECT_EQ(notice.team_id, created.team_id);
    EXPECT_FALSE(notice.member_name.empty()) << "the joiner is named";
  }
  EXPECT_TRUE(all_of<protos::NotifyMemberJoin>(watcher->heard).empty()) << "the team's own news stay in the team";
  EXPECT_TRUE(all_of<protos::NotifyBecomeAdmin>(watcher->heard).empty());
  EXPECT_TRUE(all_of<protos::NotifyJoinRequestCreated>(watcher->heard).empty());

  // Replication follows: both clients see both players in the team, the
  // creator alone as its admin.
  const auto in_team = [&](const Player& viewer, std::uint64_t id, bool admin) {
    const ToldTeam told = told_team(viewer, id);
    return told.team_id == created.team_id && told.team_name == "Wolves" && told.is_admin.value_or(false) == admin;
  };
  ASSERT_TRUE(run_until(all, [&] {
    return in_team(*ann, ann->id, true) && in_team(*ann, bob->id, false) && in_team(*bob, ann->id, true) &&
           in_team(*bob, bob->id, false);
  })) << "the team state reaches both clients";

  protos::PlayerCreateTeamNavigationPoint point;
  point.x = 5;
  point.y = -6;
  point.name = "camp";
  send(*ann, point);
  const auto map_with_point = [&](const Player& p) {
    for (const auto& data : all_of<protos::TeamNavigationData>(p.heard)) {
      if (data.points.size() == 1 && data.points[0].name == "camp" && data.members.size() == 2) return true;
    }
    return false;
  };
  ASSERT_TRUE(run_until(both, [&] { return map_with_point(*ann) && map_with_point(*bob); }))
      << "the point's team map reaches both members";
  for (const auto& data : all_of<protos::TeamNavigationData>(bob->heard)) {
    if (data.points.empty()) continue;
    EXPECT_EQ(data.members[0].member, ann->id) << "the admin first";
    EXPECT_EQ(data.members[0].flags, 3u) << "a player character and the admin";
    EXPECT_EQ(data.members[1].member, bob->id);
    EXPECT_EQ(data.members[1].flags, 1u);
    EXPECT_EQ(data.points[0].x, 5);
    EXPECT_EQ(data.points[0].y, -6);
    break;
  }
}

}  // namespace
}  // namespace velmoran::server::team_flow_test_cases

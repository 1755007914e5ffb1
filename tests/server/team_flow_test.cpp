// Teams end to end: two players of the server's own world (bundled settings
// and map), connected over loopback WebSocket and stepped through the real
// game loop, form a team by create, join request and approval, and then see
// each other and the admin's point on the team map. Each check reads what the
// clients are really sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "connection_flow.h"
#include "interaction_flow.h"
#include "modules/network/protos/team.msg.h"

namespace velmoran::server::team_flow_test_cases {
namespace {

class TeamFlow : public interaction_flow::InteractionFlow {};

TEST_F(TeamFlow, TwoPlayersFormATeamAndSeeEachOtherAndTheAdminsPointOnTheTeamMap) {
  auto ann = enter("team-flow-ann");
  auto bob = enter("team-flow-bob");
  ASSERT_TRUE(ann->id != 0 && bob->id != 0);
  const std::vector<Player*> both = {ann.get(), bob.get()};

  protos::PlayerCreateTeam create;
  create.name = "  Wolves ";
  send(*ann, create);
  ASSERT_TRUE(run_until(both, [&] { return !all_of<protos::NotifyTeamCreated>(bob->heard).empty(); }))
      << "every client hears of a new team";
  const protos::NotifyTeamCreated created = all_of<protos::NotifyTeamCreated>(bob->heard).front();
  EXPECT_EQ(created.team_name, "Wolves");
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
  ASSERT_TRUE(run_until(both, [&] { return joined(*ann) && joined(*bob); })) << "both members hear of the join";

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

/*
 * Checks the number entity_relation gives for pairs of entities, drawn from parent links in the
 * world, ids in the EntityTable and an optional TeamRelations. The same entities are asked about
 * without teams, then with one team, then after a deletion. The view made at the start is used
 * again at the end, so it must read the world as it is at each call.
 */
#include "modules/hierarchy/relation_data.h"

#include <gtest/gtest.h>

namespace velmoran::modules::hierarchy {
namespace relation_data_cases {

struct OneTeam final : TeamRelations {
  std::vector<std::uint64_t> members;
  bool contains(std::uint64_t id) const { return std::find(members.begin(), members.end(), id) != members.end(); }
  bool same_team(std::uint64_t a, std::uint64_t b) const override { return contains(a) && contains(b); }
  std::optional<std::uint64_t> team_leader_of(std::uint64_t id) const override {
    // The first member leads; an id outside the team has no leader.
    return contains(id) && !members.empty() ? std::optional(members.front()) : std::nullopt;
  }
};

TEST(EntityRelationData, WorldLinksIdsAndTeams) {
  ecs::World world;
  world.register_component<ChildComponent>();
  world.insert_resource(id::EntityTable{});
  const ecs::Entity player = world.create_entity(), mate = world.create_entity(), wall = world.create_entity();
  world.insert(wall, ChildComponent{mate, {}});
  auto& table = world.fetch_mut<id::EntityTable>();
  id::register_in_entity_table(table, 1, player);
  id::register_in_entity_table(table, 2, mate);

  using core::gameworld::entity_relation;
  const auto no_teams = EntityRelationData::from(world);
  // The relation has a direction: parent to child gives 1, child to parent 2.
  EXPECT_EQ(entity_relation(no_teams, mate, wall), 1);
  EXPECT_EQ(entity_relation(no_teams, wall, mate), 2);
  EXPECT_EQ(entity_relation(no_teams, player, mate), 0);

  OneTeam team;
  // Id 2 comes first, so mate leads. The wall has no id and is tied to the team only through its
  // parent.
  team.members = {2, 1};
  const auto with_team = EntityRelationData::from(world, &team);
  EXPECT_EQ(entity_relation(with_team, player, mate), 8 | 64);
  EXPECT_EQ(entity_relation(with_team, player, wall), 32);

  world.delete_entity(wall);
  world.maintain();
  EXPECT_EQ(entity_relation(no_teams, mate, wall), 0);  // a dead child has no parent
}

}  // namespace relation_data_cases
}  // namespace velmoran::modules::hierarchy

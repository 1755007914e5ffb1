// The building systems around the pipeline: the suspect trap requests, the
// build-zone sensor, scaffolds, and the hand-over of a leaving player's
// buildings.
#include <gtest/gtest.h>

#include <vector>

#include "core/gameworld/log_capture.h"
#include "entities/bundle.h"
#include "entities/factory.h"
#include "entities/gadgets.h"
#include "modules/building/collect_player_buildings.h"
#include "modules/building/systems/AnticheatSuspectBuildRequestsSystem.h"
#include "modules/building/systems/build_checks.h"
#include "modules/building/systems/build_input.h"
#include "modules/building/systems/build_system.h"
#include "modules/building/systems/build_zone_sensor_system.h"
#include "modules/building/systems/scaffold_system.h"
#include "modules/crafting/pipeline.h"
#include "modules/crafting/pipeline_world.h"

namespace velmoran::modules::building {
namespace building_systems_cases {

using entities::EntityType;

// Follows the suspect count from both ends: refused trap requests raise it, and the system lowers
// it by one per whole second and kicks the client while it is above 1000.
TEST(SuspectBuildRequests, RefusedTrapsCountAndTheClientIsKickedAbove1000) {
  crafting::testing::PipelineWorld w;
  BuildingRecord trap;
  trap.limit = 0;
  w.world.fetch_mut<BuildingsConfiguration>().buildings[EntityType::Trap] = trap;
  const ecs::Entity p = w.player();
  // The counting rows are driven directly, whichever check would refuse the
  // trap first.
  BuildView view(w.world);
  // A reference into the component storage, so the counts below show what the view wrote to the
  // player's own builder.
  auto& builder = *w.world.write<BuilderComponent>().get_mut(p);
  view.start(p, builder);
  BuildRequest request{1, entities::entity_type_code(EntityType::Trap), 0, 0, 0, false};
  // Calls the refusal hook of each check that has one, once, as if every check had refused the
  // trap. The count of 2 is the sum over all of these calls.
  for (const auto& row : BuildPipeline::kChecks) {
    if (row.refused != nullptr) row.refused(view, p, request);
  }
  EXPECT_EQ(builder.suspect_build_requests, 2u);
  // A copy that differs only in the kind: a refused wall must not add to the count.
  BuildRequest wall = request;
  wall.build_type = entities::entity_type_code(EntityType::WoodWall);
  build_rules::note_suspect(view, p, wall);
  EXPECT_EQ(builder.suspect_build_requests, 2u);

  struct Step {
    std::uint32_t count_before;
    double delta;
    std::uint32_t count_after;
    bool kicked;
  };
  // The second row fixes the order inside the system: 1001 first drops to 1000 and is then
  // compared, so the client stays. In the last row five seconds meet a count of 0, which must stay
  // 0 and not wrap round, as it is unsigned.
  const Step steps[] = {
      {1001, 0.05, 1001, true},   // above 1000: kicked
      {1001, 1.0, 1000, false},   // a second takes one away
      {1000, 0.05, 1000, false},  // at 1000: not above
      {3, 2.5, 1, false},         // two whole seconds
      {0, 5.0, 0, false},
  };
  // One system object runs all rows. Time left over from a row would not change the results: 0.05
  // + 1.0 still holds one whole second, and 0.1 + 2.5 still holds two.
  AnticheatSuspectBuildRequestsSystem system;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.count_before);
    w.world.write<BuilderComponent>().get_mut(p)->suspect_build_requests = s.count_before;
    w.world.fetch_mut<core::gameworld::Time>().delta = s.delta;
    system.run(w.world);
    EXPECT_EQ(w.world.get<BuilderComponent>(p)->suspect_build_requests, s.count_after);
    // Expected to hold only the kicks of this step, as the row after the kicked one wants none.
    const auto kicks = w.kicks();
    ASSERT_EQ(kicks.size(), s.kicked ? 1u : 0u);
    if (s.kicked) {
      EXPECT_EQ(kicks[0].reason, "ASBR");
    }
  }
}

TEST(BuildZoneSensor, ListsTheTagsOfTheZonesCoveringThePlayerOnce) {
  crafting::testing::PipelineWorld w;
  w.world.register_component<BuildZoneSensorComponent>();
  const ecs::Entity p = w.player({0.0f, 0.0f});
  w.world.insert(p, BuildZoneSensorComponent{});
  auto zone = [&](Vec2 at, float radius, tags::Tag tag) {
    const ecs::Entity e = w.world.create_entity();
    w.world.insert(e, TransformComponent(at, 0.0f));
    w.world.insert(e, BuildZoneComponent{radius, tag});
    w.world.maintain();
    return e;
  };
  // The player stands at the origin. A distance of 3 equals the radius of 3, so the edge counts as
  // inside. The last zone begins at x = 8 and stays out, which leaves three covering zones with
  // two different tags.
  zone({3.0f, 0.0f}, 3.0f, tags::Tag::Units);      // reaches exactly
  zone({1.0f, 0.0f}, 2.0f, tags::Tag::Buildings);
  zone({-1.0f, 0.0f}, 2.0f, tags::Tag::Units);     // the same tag again
  zone({10.0f, 0.0f}, 2.0f, tags::Tag::Defense);   // too far
  auto& sensor = *w.world.write<BuildZoneSensorComponent>().get_mut(p);
  // Lowered so that a raised flag after the run can only come from the sensor system.
  sensor.tags.dirty = false;
  BuildZoneSensorSystem{}.run(w.world);
  EXPECT_EQ(sensor.tags.get(), (std::vector<std::uint8_t>{0, 2}));
  EXPECT_TRUE(sensor.tags.dirty);
  sensor.tags.dirty = false;
  BuildZoneSensorSystem{}.run(w.world);
  EXPECT_FALSE(sensor.tags.dirty);  // unchanged: not written again
}

TEST(Scaffold, CountsDownByTheBuildersSpeedAndThenBecomesTheBuilding) {
  struct Case {
    const char* what;
    bool fast_skill;
    // A site finishes when its timeout falls below 0, not when it reaches it. Plain: 1.0, 0.75,
    // 0.5, 0.25, 0, and the fifth tick goes below. With the skill each tick takes 0.25 * 3 = 0.75:
    // 1.0, 0.25, and the second tick goes below.
    int ticks_to_finish;
  };
  // 1 second of building at 0.25 s a tick; the skill triples the speed.
  const Case cases[] = {{"plain", false, 5}, {"fastbuild skill", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    crafting::testing::PipelineWorld w;
    w.world.register_component<progression::SkillTreeComponent>();
    w.world.fetch_mut<core::gameworld::Time>().delta = 0.25;
    const ecs::Entity owner = w.player();
    if (c.fast_skill) {
      progression::SkillTreeComponent tree;
      // The wanted skill is not the first entry, so the system has to look through the whole list.
      tree.selected_skills = {3, ScaffoldSystem::kFastBuildSkill};
      w.world.insert(owner, tree);
    }
    const ecs::Entity site = w.world.create_entity();
    w.world.insert(site, TransformComponent({4.0f, 5.0f}, 1.5f));
    ScaffoldComponent scaffold;
    scaffold.ty.set(entities::entity_type_code(EntityType::Place));
    scaffold.timeout.set(1.0f);
    scaffold.max_timeout.set(1.0f);
    w.world.insert(site, scaffold);
    hierarchy::ChildComponent link;
    // The site has no speed of its own: the skill is looked up on the parent, and the finished
    // building goes to the same parent.
    link.parent = owner;
    w.world.insert(site, link);
    w.world.maintain();

    // The factor for owners with the skill; the plain row runs with it too and must not be sped
    // up.
    ScaffoldSystem system(3.0f);
    int ticks = 0;
    // The bound of 10 keeps a site that never finishes from hanging the test; the tick count below
    // then fails.
    while (w.world.is_alive(site) && ticks < 10) {
      // Lowered before each run, so the check after it proves that this very tick wrote the
      // timeout.
      w.world.write<ScaffoldComponent>().get_mut(site)->timeout.dirty = false;
      system.run(w.world);
      ++ticks;
      if (w.world.is_alive(site)) {
        EXPECT_TRUE(w.world.get<ScaffoldComponent>(site)->timeout.dirty);
      }
      w.world.maintain();
    }
    EXPECT_EQ(ticks, c.ticks_to_finish);
    // The finished kind is noted on the owner's builder, so that a building limit can count it
    // before the hierarchy lists it.
    EXPECT_EQ(w.world.get<BuilderComponent>(owner)->placed_last_tick,
              std::vector<std::uint16_t>{entities::entity_type_code(EntityType::Place)});
    std::vector<ecs::Entity> built;
    // The site is gone by now, so the only linked entity left is the new building.
    ecs::join(w.world.entities(), w.world.read<hierarchy::ChildComponent>())
        .each([&](ecs::Entity e, const hierarchy::ChildComponent& l) {
          EXPECT_EQ(l.parent, owner);
          built.push_back(e);
        });
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(w.world.get<entities::EntityTypeComponent>(built[0])->kind, EntityType::Place);
    // Position and angle are taken over from the site.
    EXPECT_FLOAT_EQ(w.world.get<TransformComponent>(built[0])->position.get().x, 4.0f);
    EXPECT_FLOAT_EQ(w.world.get<TransformComponent>(built[0])->rotation.get(), 1.5f);
  }
}

// A scaffold that nobody gave a building kind (the prefab's placeholder, the
// spectator's code 2, or a code that is no kind) finishes by going away: no
// spectator and no building is made, and the first one is logged.
TEST(Scaffold, AScaffoldWithoutABuildingKindIsRemovedAndLoggedOnce) {
  crafting::testing::PipelineWorld w;
  entities::register_bundle_components<entities::ScaffoldBundle>(w.world);
  w.world.fetch_mut<core::gameworld::Time>().delta = 0.25;
  const ecs::Entity owner = w.player();
  struct Case {
    const char* what;
    std::optional<std::uint16_t> ty;  // none: the prefab's own value
    bool owned;
  };
  const Case cases[] = {
      {"the prefab's placeholder, owned", std::nullopt, true},
      {"the prefab's placeholder, on its own", std::nullopt, false},
      {"a code that is no kind", std::uint16_t{60000}, true},
  };
  std::vector<ecs::Entity> sites;
  for (const Case& c : cases) {
    const ecs::Entity site = entities::create_entity_of_type(EntityType::Scaffold, w.world, "entities.scaffold");
    // Rows without a code keep what the prefab wrote, so they test the placeholder itself and not
    // a value set here.
    if (c.ty) w.world.write<ScaffoldComponent>().get_mut(site)->ty.set(*c.ty);
    if (c.owned) {
      hierarchy::ChildComponent link;
      link.parent = owner;
      w.world.insert(site, link);
    }
    sites.push_back(site);
  }
  w.world.maintain();
  // Pins the premise of the first two rows: if the prefab ever got a real building kind, they
  // would no longer test the placeholder.
  EXPECT_EQ(w.world.get<ScaffoldComponent>(sites[0])->ty.get(), 2);

  // Must exist before the system runs, or the warning would be missed.
  velmoran::testing::LogCapture log;
  ScaffoldSystem system(1.0f);
  // One run is enough to finish all three sites.
  system.run(w.world);
  w.world.maintain();
  for (std::size_t i = 0; i < sites.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_FALSE(w.world.is_alive(sites[i]));
  }
  // Counted over all entities, linked or not, because a spectator made from the unowned site would
  // have no parent.
  std::size_t spectators = 0;
  ecs::join(w.world.entities(), w.world.read<entities::EntityTypeComponent>())
      .each([&](ecs::Entity, const entities::EntityTypeComponent& type) {
        spectators += type.kind == EntityType::Spectator ? 1 : 0;
      });
  EXPECT_EQ(spectators, 0u);
  // Nothing was built, so nothing may be noted against the owner's limits.
  EXPECT_TRUE(w.world.get<BuilderComponent>(owner)->placed_last_tick.empty());
  EXPECT_EQ(w.world.read<hierarchy::ChildComponent>().size(), 0u);
  const std::string text = log.text();
  std::size_t lines = 0;
  // Searching on from one past the last match counts each occurrence once. Three sites finish but
  // only one line may appear.
  for (auto at = text.find("finished without a building kind"); at != std::string::npos;
       at = text.find("finished without a building kind", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << text;
  EXPECT_NE(text.find("warning|velmoran::modules::building|scaffold"), std::string::npos) << text;
}

// When a player leaves, each of their buildings goes to the first team mate whose limit for that
// kind still has room. What finds no taker, or is no building, stays with the leaving player.
TEST(CollectPlayerBuildings, HandsBuildingsToTheFirstTeamMateThatMayOwnThem) {
  crafting::testing::PipelineWorld w;
  auto& buildings = w.world.fetch_mut<BuildingsConfiguration>().buildings;
  // One wall per player, any number of places. The spider used below has no entry here, and that
  // is why it does not count as a building.
  BuildingRecord limited;
  limited.limit = 1;
  buildings[EntityType::WoodWall] = limited;
  buildings[EntityType::Place] = BuildingRecord{};
  id::EntityTable table;
  teams::TeamManager teams;
  std::uint64_t next_id = 1;
  // Gives an entity its number in both directions, on the entity and in the table, and returns the
  // number just used.
  auto with_id = [&](ecs::Entity e) {
    w.world.insert(e, id::IdComponent{next_id});
    id::register_in_entity_table(table, next_id, e);
    return next_id++;
  };
  const ecs::Entity leaving = w.player();
  const ecs::Entity first = w.player();
  const ecs::Entity second = w.player();
  const ecs::Entity stranger = w.player();
  const std::uint64_t leaving_id = with_id(leaving), first_id = with_id(first), second_id = with_id(second);
  with_id(stranger);
  // The order of this list decides who is asked first. The leaving player is in it as well and
  // must be passed over.
  teams.members[9] = {first_id, leaving_id, second_id};
  for (const std::uint64_t member : {first_id, leaving_id, second_id}) teams.member_to_team[member] = 9;

  // Ties parent and child from both sides by hand, since no hierarchy system runs here that would
  // fill the parent's list of children.
  auto child_of = [&](ecs::Entity parent, EntityType kind) {
    const ecs::Entity e = w.world.create_entity();
    w.world.insert(e, entities::EntityTypeComponent{kind});
    hierarchy::ChildComponent link;
    link.parent = parent;
    w.world.insert(e, link);
    auto& parents = w.world.write<hierarchy::ParentComponent>();
    if (!parents.contains(parent)) parents.insert(parent, hierarchy::ParentComponent{});
    parents.get_mut(parent)->children.push_back(e);
    with_id(e);
    return e;
  };
  child_of(first, EntityType::WoodWall);                       // the first mate is at the wall limit
  const ecs::Entity wall = child_of(leaving, EntityType::WoodWall);
  const ecs::Entity place = child_of(leaving, EntityType::Place);
  // A second wall, to check that buildings handed over earlier in the same call count towards the
  // new owner's limit.
  const ecs::Entity other_wall = child_of(leaving, EntityType::WoodWall);
  const ecs::Entity not_a_building = child_of(leaving, EntityType::Spider);
  w.world.maintain();

  // Traced in list order: the first wall skips the first mate, who has one, and goes to the
  // second. The place goes to the first mate. The other wall finds both mates at 1 of 1 and stays,
  // and the spider is left out, which makes two hand-overs.
  const auto handed = collect_player_buildings(w.world, leaving, teams, table);
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[0].new_owner, second);
  EXPECT_EQ(handed[0].kind, entities::entity_type_code(EntityType::WoodWall));
  EXPECT_EQ(handed[0].building_id, *table.id_of(wall));
  EXPECT_EQ(handed[1].new_owner, first);  // no limit on places
  EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(wall)->parent, second);
  // Both forms of the parent link must move together, the entity and its replicated id.
  EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(wall)->parent_id.get(), second_id);
  EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(place)->parent, first);
  // Both mates are at the wall limit now: the second wall stays, as does the spider.
  EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(other_wall)->parent, leaving);
  EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(not_a_building)->parent, leaving);
  // The old owner's list loses exactly the two handed over and keeps the order of the rest.
  EXPECT_EQ(w.world.get<hierarchy::ParentComponent>(leaving)->children,
            (std::vector<ecs::Entity>{other_wall, not_a_building}));
  EXPECT_EQ(w.world.get<hierarchy::ParentComponent>(second)->children, std::vector<ecs::Entity>{wall});

  // Without a team there is nobody to hand to, although the leaving player still has a wall, so
  // the result is empty.
  teams::TeamManager alone;
  EXPECT_TRUE(collect_player_buildings(w.world, leaving, alone, table).empty());
}

}  // namespace building_systems_cases
}  // namespace velmoran::modules::building

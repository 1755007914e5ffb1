// The build pipeline from the client's request to its answer and the new
// building: what the input stage drops and how it snaps, which check answers
// with which reason, what a test request leaves alone, and what a build pays
// and makes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/argconfig/config.h"
#include "entities/bundle.h"
#include "entities/doors.h"
#include "entities/gadgets.h"
#include "entities/walls.h"
#include "modules/building/settings.h"
#include "modules/building/systems/build_checks.h"
#include "modules/building/systems/build_input.h"
#include "modules/building/systems/build_system.h"
#include "modules/building/systems/scaffold_system.h"
#include "modules/crafting/pipeline.h"
#include "modules/crafting/pipeline_world.h"
#include "modules/network/protos/build.msg.h"

namespace velmoran::modules::building {
namespace build_pipeline_cases {

using entities::EntityType;
using inventory::item::Log;
using inventory::item::Rock;

constexpr EntityType kWall = EntityType::WoodWall;
constexpr EntityType kTrap = EntityType::Trap;

// The fixed angle of 0.5 is what later tests look for on the pending request and on the finished
// building. Without the last argument the request is a real build, not a test.
protos::InputBuildRequest build_request(std::int32_t id, EntityType kind, float x, float y, bool test = false) {
  protos::InputBuildRequest m;
  m.id = id;
  m.build_type = entities::entity_type_code(kind);
  m.x = x;
  m.y = y;
  m.angle = 0.5f;
  m.test_pass = test;
  return m;
}

// A pipeline world in which one building is on offer: a wall for ten logs. The other fields of its
// record keep their defaults, and each test changes just the rule it is about through records().
struct BuildWorld : crafting::testing::PipelineWorld {
  BuildWorld() {
    // The storages of what the factory makes of the walls and doors built here.
    entities::register_bundle_components<entities::WallBundle>(world);
    entities::register_bundle_components<entities::HandDoorBundle>(world);
    BuildingRecord wall;
    wall.price = {{Log, 10}};
    records()[kWall] = wall;
  }

  // Hands out the map inside the resource itself, so an edit counts from the next tick without
  // inserting the resource again.
  std::unordered_map<EntityType, BuildingRecord>& records() {
    return world.fetch_mut<BuildingsConfiguration>().buildings;
  }

  // The order matters: the input stage turns received messages into the builder's pending
  // requests, the checks judge those, and BuildSystem comes last to answer and take the price. New
  // buildings do not exist yet when this returns; they appear at the next world.maintain(), which
  // each test calls for itself when it needs them.
  void tick() {
    BuildSystemNetworkInput{}.run(world);
    crafting::pipeline::run_all_checks<BuildPipeline>(world);
    BuildSystem(0).run(world);
  }
};

TEST(BuildPipeline, TheFirstThreeRequestsOfATickAreTakenTheFourthIsNotAnswered) {
  BuildWorld w;
  const ecs::Entity p = w.player();
  // The player was given no logs, which does not matter here: a refusal is an answer too, and only
  // the number and order of answers are compared.
  for (int i = 0; i < 4; ++i) w.receive(p, build_request(i, kWall, 0.0f, 0.0f, true));
  w.tick();
  const auto answers = w.answers<protos::BuildResponse>(p);
  ASSERT_EQ(answers.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(answers[i].id, i);
}

// A dropped request differs from a refused one: the client hears nothing at all. The valid row is
// the control, showing that the same setup does answer when the message is readable.
TEST(BuildPipeline, InputDropsUnreadableRequestsWithoutAnAnswer) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    // The row for 65536 plus the wall's code guards the narrowing to 16 bits: cut down first and
    // checked later, it would pass as a plain wall.
    const char* what;
    std::uint32_t build_type;
    float x, angle;
    bool answered;
  };
  const Case cases[] = {
      {"a valid request", entities::entity_type_code(kWall), 0.0f, 0.0f, true},
      {"NaN angle", entities::entity_type_code(kWall), 0.0f, kNaN, false},
      {"infinite x", entities::entity_type_code(kWall), kInf, 0.0f, false},
      {"kind 133 is no kind", 133, 0.0f, 0.0f, false},
      {"kind 0", 0, 0.0f, 0.0f, false},
      {"beyond 16 bits", 65536 + entities::entity_type_code(kWall), 0.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuildWorld w;
    const ecs::Entity p = w.player();
    auto m = build_request(1, kWall, c.x, 0.0f, true);
    // Set by hand because build_request takes an EntityType, while these rows need raw codes that
    // may name no kind.
    m.build_type = c.build_type;
    m.angle = c.angle;
    w.receive(p, m);
    w.tick();
    EXPECT_EQ(w.answers<protos::BuildResponse>(p).size(), c.answered ? 1u : 0u);
  }
}

TEST(BuildPipeline, PositionsSnapByTheBuildMode) {
  struct Case {
    BuildMode mode;
    float in, out;
  };
  // In tile mode a coordinate goes to the centre of its 1.28 wide cell: 2.0 lies in the cell from
  // 1.28 to 2.56, so it becomes 1.92, and -0.5 lies in the cell below zero, so it becomes -0.64.
  // In subtile mode it goes to the nearest multiple of 1.28: 2.0 / 1.28 = 1.56 rounds to 2, giving
  // 2.56, while 0.5 / 1.28 = 0.39 rounds to 0. Free mode changes nothing.
  const Case cases[] = {
      {BuildMode::tile, 2.0f, 1.92f},     {BuildMode::tile, 1.0f, 0.64f},     {BuildMode::tile, 1.3f, 1.92f},
      {BuildMode::tile, -0.5f, -0.64f},   {BuildMode::tile, 0.0f, 0.64f},     {BuildMode::subtile, 2.0f, 2.56f},
      {BuildMode::subtile, 1.0f, 1.28f},  {BuildMode::subtile, 0.5f, 0.0f},   {BuildMode::subtile, -2.0f, -2.56f},
      {BuildMode::subtile, -1.0f, -1.28f}, {BuildMode::free, 1.234f, 1.234f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " " << c.in);
    EXPECT_NEAR(snap_coordinate(c.in, c.mode), c.out, 1e-5f);
  }
  // The input stage snaps both coordinates by the requested building's mode.
  BuildWorld w;
  w.records()[kWall].mode = BuildMode::tile;
  const ecs::Entity p = w.player();
  w.receive(p, build_request(1, kWall, 2.0f, -1.0f));
  // Only the input stage runs, so the request can be looked at while it is still pending.
  BuildSystemNetworkInput{}.run(w.world);
  const auto& pending = w.world.get<BuilderComponent>(p)->requests;
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_NEAR(pending[0].x, 1.92f, 1e-5f);
  EXPECT_NEAR(pending[0].y, -0.64f, 1e-5f);
  EXPECT_FLOAT_EQ(pending[0].angle, 0.5f);
}

// Each row breaks one rule of an otherwise acceptable request and names the expected reason.
// Reason 0 is a refusal (level too low) and 6 is the success, so the flag, not a zero reason,
// tells a client whether the build is allowed. Reason 5 covers both a building that is not offered
// and one that is not unlocked.
TEST(BuildPipeline, EachCheckAnswersWithItsReasonAndTheTestFlag) {
  struct Case {
    const char* what;
    // A plain function pointer, so the row lambdas cannot capture; they get the world and the
    // player as arguments.
    void (*arrange)(BuildWorld& w, ecs::Entity p);
    float x;
    bool flag;
    std::uint32_t reason;
  };
  const Case cases[] = {
      {"out of reach", [](BuildWorld&, ecs::Entity) {}, 5.01f, false, 3},
      {"not offered", [](BuildWorld& w, ecs::Entity) { w.records().clear(); }, 0.0f, false, 5},
      {"event not running", [](BuildWorld& w, ecs::Entity) { w.records()[kWall].event = "christmas"; }, 0.0f, false, 8},
      {"not unlocked", [](BuildWorld& w, ecs::Entity) { w.records()[kWall].unlock = true; }, 0.0f, false, 5},
      {"level too low", [](BuildWorld& w, ecs::Entity) { w.records()[kWall].level = 4; }, 0.0f, false, 0},
      {"price missing", [](BuildWorld& w, ecs::Entity p) { w.give(p, 11, Log, 9); }, 0.0f, false, 4},
      {"at the limit", [](BuildWorld& w, ecs::Entity) { w.records()[kWall].limit = 0; }, 0.0f, false, 1},
      {"needs an account", [](BuildWorld& w, ecs::Entity) { w.records()[kWall].require_auth = true; }, 0.0f, false, 7},
      {"outside the zones",
       [](BuildWorld& w, ecs::Entity) {
         // The zone around (3, 0) with radius 2 spans x from 1 to 5 and so covers the request at
         // 2. Only the tag differs from the wanted one, which proves that being inside some zone
         // is not enough.
         w.records()[kWall].zones = {tags::Tag::Buildings};
         const ecs::Entity stone = w.world.create_entity();
         w.world.insert(stone, TransformComponent({3.0f, 0.0f}, 0.0f));
         w.world.insert(stone, BuildZoneComponent{2.0f, tags::Tag::Units});  // covers the spot, wrong tag
         w.world.maintain();
       },
       2.0f, false, 9},
      {"a trade server builds no walls",
       [](BuildWorld& w, ecs::Entity) { w.world.fetch_mut<gamemode::GameModeResource>().mode = gamemode::GameMode::Trade; },
       0.0f, false, 10},
      {"two refusals: the first check answers",
       [](BuildWorld& w, ecs::Entity) {
         // Level alone gives 0 and the missing account alone gives 7. The answer 0 shows that the
         // level check comes first and that a later refusal does not overwrite it.
         w.records()[kWall].level = 4;
         w.records()[kWall].require_auth = true;
       },
       0.0f, false, 0},
      {"everything allowed",
       [](BuildWorld& w, ecs::Entity p) {
         // Every optional rule is switched on and just met: the first wall under a limit of 1, and
         // a zone of radius 1 at x = 3 whose edge touches the request at x = 2.
         auto& wall = w.records()[kWall];
         wall.unlock = true;
         wall.require_auth = true;
         wall.level = 1;
         wall.limit = 1;
         wall.zones = {tags::Tag::Buildings};
         w.sign_in(p, "u1").unlocked_buildings = {entities::entity_type_code(kWall)};
         const ecs::Entity stone = w.world.create_entity();
         w.world.insert(stone, TransformComponent({3.0f, 0.0f}, 0.0f));
         w.world.insert(stone, BuildZoneComponent{1.0f, tags::Tag::Buildings});
         w.world.maintain();
       },
       2.0f, true, 6},
  };
  // A test request must get the same flag and reason as the real one, or the client's preview
  // would promise something else than the build delivers.
  for (const bool test : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (test ? " (test)" : ""));
      BuildWorld w;
      const ecs::Entity p = w.player();
      // Enough for exactly one wall. The "price missing" row puts 9 logs into the same slot 11,
      // which leaves the player one short.
      w.give(p, 11, Log, 10);
      c.arrange(w, p);
      // A negative id shows that the client's number comes back unchanged.
      w.receive(p, build_request(-9, kWall, c.x, 0.0f, test));
      w.tick();
      const auto answers = w.answers<protos::BuildResponse>(p);
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_EQ(answers[0].id, -9);
      EXPECT_EQ(answers[0].flag, c.flag);
      EXPECT_EQ(answers[0].reason, c.reason);
      EXPECT_EQ(answers[0].test_pass, test);
    }
  }
}

TEST(BuildPipeline, ATestBuildsAndPaysNothing) {
  BuildWorld w;
  const ecs::Entity p = w.player();
  w.give(p, 10, Log, 10);
  w.receive(p, build_request(1, kWall, 1.0f, 1.0f, true));
  w.tick();
  // Buildings are made in maintain, so the count of zero below would prove nothing without this
  // call.
  w.world.maintain();
  EXPECT_EQ(w.inventory(p).grid.slots[10].stack->count, 10u);
  EXPECT_EQ(w.world.read<hierarchy::ChildComponent>().size(), 0u);
}

TEST(BuildPipeline, ABuildPaysAndPutsTheBuildingUpForThePlayer) {
  BuildWorld w;
  const ecs::Entity p = w.player();
  // The id has to be on the player before the build, because the new building's link carries it as
  // parent_id.
  w.world.insert(p, id::IdComponent{77});
  w.give(p, 10, Log, 15);
  w.receive(p, build_request(1, kWall, 1.0f, -2.0f));
  w.tick();
  // The price is already gone before maintain: 15 - 10 = 5.
  EXPECT_EQ(w.inventory(p).grid.slots[10].stack->count, 5u);
  ASSERT_EQ(w.answers<protos::BuildResponse>(p).size(), 1u);
  w.world.maintain();  // the building is made here

  std::vector<ecs::Entity> built;
  // Nothing else in this world is linked to a parent, so each entity with a ChildComponent is
  // something the build made.
  ecs::join(w.world.entities(), w.world.read<hierarchy::ChildComponent>())
      .each([&](ecs::Entity e, const hierarchy::ChildComponent& link) {
        EXPECT_EQ(link.parent, p);
        EXPECT_EQ(link.parent_id.get(), 77u);
        built.push_back(e);
      });
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(w.world.get<entities::EntityTypeComponent>(built[0])->kind, kWall);
  const auto* at = w.world.get<TransformComponent>(built[0]);
  EXPECT_FLOAT_EQ(at->position.get().x, 1.0f);
  EXPECT_FLOAT_EQ(at->position.get().y, -2.0f);
  EXPECT_FLOAT_EQ(at->rotation.get(), 0.5f);
  // The player had no children before; the build also gives it the parent side of the link.
  EXPECT_TRUE(w.world.read<hierarchy::ParentComponent>().contains(p));
}

// A price naming logs twice, as the settings hold it, costs both lines.
TEST(BuildPipeline, APriceNamingAnItemTwiceCostsTheSum) {
  struct Case {
    std::uint64_t logs;
    bool built;
    std::uint64_t left;
  };
  // With 10 logs each price line looks payable on its own, but the sum is 20, so the build is
  // refused and all 10 stay. With 20 both lines are taken and nothing is left.
  const Case cases[] = {{10, false, 10}, {20, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logs);
    BuildWorld w;
    auto read = read_buildings_configuration(Config::from_json_text(R"({"build": {"woodwall": {"price": [
        {"item": "log", "count": 10}, {"item": "log", "count": 10}]}}})").value());
    ASSERT_TRUE(read.has_value()) << read.error();
    // Replaces the whole map, so the wall from BuildWorld's constructor is gone and the price
    // comes from the real settings reader.
    w.records() = std::move(read->buildings);
    const ecs::Entity p = w.player();
    w.give(p, 10, Log, c.logs);
    w.receive(p, build_request(1, kWall, 1.0f, 1.0f));
    w.tick();
    const auto answers = w.answers<protos::BuildResponse>(p);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].flag, c.built);
    EXPECT_EQ(answers[0].reason, c.built ? 6u : 4u);
    const auto& left = w.inventory(p).grid.slots[10].stack;
    // A slot that was used up holds no stack at all, which is read as zero here.
    EXPECT_EQ(left ? left->count : 0u, c.left);
  }
}

// The factory makes the real kinds: a wall with its body and minimap entry, a
// closed door that the owner's team may open.
TEST(BuildPipeline, WallsAndDoorsAreMadeAsTheirRealKinds) {
  for (const EntityType kind : {EntityType::WoodWall, EntityType::WoodDoor}) {
    SCOPED_TRACE(entities::entity_type_display_name(kind));
    BuildWorld w;
    // The door takes over the wall's record and with it the price of ten logs. Inserting into an
    // unordered_map keeps references to its elements valid, so the right side survives the
    // insertion on the left; for the wall this assigns the record to itself.
    w.records()[kind] = w.records()[kWall];
    const ecs::Entity p = w.player();
    w.give(p, 10, Log, 10);
    w.receive(p, build_request(1, kind, 1.0f, 1.0f));
    w.tick();
    w.world.maintain();
    std::vector<ecs::Entity> built;
    ecs::join(w.world.entities(), w.world.read<hierarchy::ChildComponent>())
        .each([&](ecs::Entity e, const hierarchy::ChildComponent&) { built.push_back(e); });
    ASSERT_EQ(built.size(), 1u);
    const ecs::Entity made = built[0];
    EXPECT_EQ(w.world.get<entities::EntityTypeComponent>(made)->kind, kind);
    EXPECT_NE(w.world.get<id::IdComponent>(made)->id, 0u);
    EXPECT_TRUE(w.world.has<health::HealthComponent>(made));
    EXPECT_TRUE(w.world.has<physics::PhysicsComponent>(made));
    EXPECT_EQ(w.world.get<minimap::MinimapComponent>(made)->icon, 16);
    EXPECT_FLOAT_EQ(w.world.get<TransformComponent>(made)->position.get().x, 1.0f);
    if (kind == EntityType::WoodDoor) {
      EXPECT_FALSE(w.world.get<interaction::DoorComponent>(made)->is_opened.value);
      EXPECT_EQ(w.world.get<interaction::InteractComponent>(made)->access, interaction::InteractAccess::Related);
      EXPECT_EQ(w.world.get<interaction::InteractComponent>(made)->kind, interaction::InteractKind::Door);
    }
  }
}

// A building with a build time goes up as the real scaffold first: the
// scaffold's prefab with the building's kind and time written into its site,
// which then counts down and gives way to the building.
TEST(BuildPipeline, ABuildingWithABuildTimeStandsAsAScaffoldFirst) {
  BuildWorld w;
  // BuildWorld registers only the storages for walls and doors; the scaffold brings its own
  // components.
  entities::register_bundle_components<entities::ScaffoldBundle>(w.world);
  w.records()[kWall].build_time = 0.5;
  const ecs::Entity p = w.player();
  w.give(p, 10, Log, 10);
  w.receive(p, build_request(1, kWall, 2.0f, 3.0f));
  w.tick();
  w.world.maintain();
  // Used twice: first it finds the scaffold, later the finished wall. The parent check inside
  // makes sure that the owner is passed on from one to the other.
  const auto children = [&] {
    std::vector<ecs::Entity> out;
    ecs::join(w.world.entities(), w.world.read<hierarchy::ChildComponent>())
        .each([&](ecs::Entity e, const hierarchy::ChildComponent& link) {
          EXPECT_EQ(link.parent, p);
          out.push_back(e);
        });
    return out;
  };
  auto built = children();
  ASSERT_EQ(built.size(), 1u);
  const ecs::Entity scaffold = built[0];
  EXPECT_EQ(w.world.get<entities::EntityTypeComponent>(scaffold)->kind, EntityType::Scaffold);
  EXPECT_NE(w.world.get<id::IdComponent>(scaffold)->id, 0u);
  EXPECT_TRUE(w.world.has<health::HealthComponent>(scaffold));
  // The scaffold stays off the minimap, unlike the finished wall.
  EXPECT_FALSE(w.world.has<minimap::MinimapComponent>(scaffold));
  const auto* site = w.world.get<ScaffoldComponent>(scaffold);
  EXPECT_EQ(site->ty.get(), entities::entity_type_code(kWall));
  EXPECT_FLOAT_EQ(site->timeout.get(), 0.5f);
  EXPECT_FLOAT_EQ(site->max_timeout.get(), 0.5f);
  // The kind is written after the prefab was made, so it must be marked as set and changed.
  EXPECT_TRUE(site->ty.is_setted && site->ty.dirty);
  EXPECT_FLOAT_EQ(w.world.get<TransformComponent>(scaffold)->position.get().x, 2.0f);

  ScaffoldSystem scaffolds(1.0f);
  w.world.fetch_mut<core::gameworld::Time>().delta = 0.25;
  // At 0.25 s a tick the 0.5 s go to 0.25, then 0, then below 0, and only that third tick finishes
  // the site. The bound of 4 leaves one tick to spare and stops a scaffold that never finishes.
  for (int tick = 0; tick < 4 && w.world.is_alive(scaffold); ++tick) {
    scaffolds.run(w.world);
    // The removal of the site and the new building take effect here, so the loop condition needs
    // it on each round.
    w.world.maintain();
  }
  EXPECT_FALSE(w.world.is_alive(scaffold));
  built = children();
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(w.world.get<entities::EntityTypeComponent>(built[0])->kind, kWall);
  EXPECT_FLOAT_EQ(w.world.get<TransformComponent>(built[0])->position.get().y, 3.0f);
}

// The first building is not an entity until maintain, so the checks on the second request must
// take into account what the first one used up in the same tick.
TEST(BuildPipeline, RequestsOfOneTickShareThePriceTheLimitAndThePlace) {
  struct Case {
    const char* what;
    void (*arrange)(BuildWorld& w, ecs::Entity p);
    float second_x;
    std::uint32_t second_reason;  // the first is built
  };
  // 15 logs pay for one wall and leave 5, too few for the second. At the same x the second is
  // refused with reason 2, while 1.3 further on, at 2.3 against 1.0, both fit.
  const Case cases[] = {
      {"stock for one", [](BuildWorld& w, ecs::Entity p) { w.give(p, 10, Log, 15); }, 3.0f, 4},
      {"limit of one",
       [](BuildWorld& w, ecs::Entity p) {
         w.give(p, 10, Log, 20);
         w.records()[kWall].limit = 1;
       },
       3.0f, 1},
      {"same place", [](BuildWorld& w, ecs::Entity p) { w.give(p, 10, Log, 20); }, 1.0f, 2},
      {"next to it", [](BuildWorld& w, ecs::Entity p) { w.give(p, 10, Log, 20); }, 2.3f, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuildWorld w;
    const ecs::Entity p = w.player();
    c.arrange(w, p);
    w.receive(p, build_request(1, kWall, 1.0f, 0.0f));
    w.receive(p, build_request(2, kWall, c.second_x, 0.0f));
    w.tick();
    const auto answers = w.answers<protos::BuildResponse>(p);
    ASSERT_EQ(answers.size(), 2u);
    // Picked by id, so the test does not depend on the order in which the two answers are sent.
    const auto& second = answers[0].id == 2 ? answers[0] : answers[1];
    const auto& first = answers[0].id == 1 ? answers[0] : answers[1];
    EXPECT_EQ(first.reason, 6u);
    EXPECT_EQ(second.reason, c.second_reason);
  }
}

// The wall exists after maintain, but the player's list of children lacks it until the hierarchy
// system runs, which it does not here. Counting that list alone would let a second wall through.
TEST(BuildPipeline, TheLimitCountsBuildingsMadeLastTickBeforeTheyAreListed) {
  BuildWorld w;
  w.records()[kWall].limit = 1;
  const ecs::Entity p = w.player();
  w.give(p, 10, Log, 20);
  w.receive(p, build_request(1, kWall, 1.0f, 0.0f));
  w.tick();
  w.world.maintain();  // made, but the hierarchy system has not listed it yet
  w.answers<protos::BuildResponse>(p);
  // Empties the inbox so that the single answer expected below belongs to the second request.
  w.clear_inbox(p);
  // Ten logs are left and the spot is 2 away from the first wall, so neither price nor place can
  // be the cause of the refusal.
  w.receive(p, build_request(2, kWall, 3.0f, 0.0f));
  w.tick();
  const auto answers = w.answers<protos::BuildResponse>(p);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].reason, 1u);
}

TEST(BuildPipeline, TheTileCheckFollowsTheMapsTiles) {
  BuildWorld w;
  const ecs::Entity p = w.player();
  w.give(p, 10, Log, 10);
  tiled::TileMap map;  // no tile properties anywhere: nothing allows building
  // The bare map alone turns a wall the player could pay for into a refusal with reason 11.
  w.world.insert_resource(std::move(map));
  w.receive(p, build_request(1, kWall, 0.0f, 0.0f, true));
  w.tick();
  const auto answers = w.answers<protos::BuildResponse>(p);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].reason, 11u);
}

}  // namespace build_pipeline_cases
}  // namespace velmoran::modules::building

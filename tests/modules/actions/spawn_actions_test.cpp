// The spawn action with the real entity factory, and the spawn limit.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/ecs/join.h"
#include "modules/actions/action_world.h"
#include "modules/actions/components.h"
#include "modules/actions/spawn_actions.h"
#include "modules/actions/systems/action_spawn_limit.h"
#include "modules/dropset/components.h"
#include "modules/gamemode/components.h"
#include "server/world_modules.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::actions {
namespace spawn_actions_test_cases {

using testing::ActionWorld;
using testing::args;

// An action world holding every component kind of the server, as the
// entity factory needs.
struct SpawnWorld : ActionWorld {
  explicit SpawnWorld(std::string_view settings = R"({"entities": {}})") {
    for (const auto& module : server::world_modules()) {
      for (const auto& kind : module.component_kinds) kind.register_kind(world);
    }
    world.insert_resource(*Config::from_json_text(settings));
  }
  // The marked entities with their positions, in creation order.
  std::vector<std::pair<ecs::Entity, Vec2>> spawned() {
    std::vector<std::pair<ecs::Entity, Vec2>> out;
    ecs::join(world.entities(), world.read<ActionSpawnMarker>(), world.read<TransformComponent>())
        .each([&](ecs::Entity e, const ActionSpawnMarker&, const TransformComponent& at) {
          out.emplace_back(e, at.position.value);
        });
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first.index < b.first.index; });
    return out;
  }
};

TEST(SpawnArgs, KindsTagsAndCounts) {
  const auto read = [](const char* json) { return read_action_spawn_args(nlohmann::json::parse(json)); };
  const auto full = read(R"({"ty": "PIG", "count": 2, "remove_tags": ["Monster"], "remove_dropset": true})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->ty, entities::EntityType::Pig);
  EXPECT_EQ(full->count, 2u);
  EXPECT_EQ(full->remove_tags, (std::vector{tags::Tag::Monster}));
  EXPECT_TRUE(full->remove_dropset);
  EXPECT_TRUE(read(R"(["pig", 1000])"));
  EXPECT_EQ(read(R"({"ty": "unicorn", "count": 1})").error(), "unknown variant `unicorn`, there are no variants");
  EXPECT_EQ(read(R"({"ty": "pig"})").error(), "missing field `count` of struct ActionSpawnArgs");
  EXPECT_FALSE(read(R"({"ty": "pig", "count": 1001})")) << "one invocation must not stall a maintenance";
  EXPECT_FALSE(read(R"({"ty": "pig", "count": -1})"));
  EXPECT_FALSE(read(R"({"ty": "pig", "count": 1, "remove_tags": ["nosuchtag"]})"));
  EXPECT_EQ(read(R"(["pig"])").error(), "invalid length 1, expected struct ActionSpawnArgs with 4 elements");
}

TEST(SpawnAction, CountAtEachLivingPlacedTargetInListOrder) {
  SpawnWorld w;
  const ecs::Entity invoker = w.world.create_entity();
  std::vector<ecs::Entity> list;
  for (float x : {10.0f, 20.0f, 30.0f}) {
    list.push_back(w.world.create_entity());
    w.place(list.back(), {x, 5.0f});
  }
  const ecs::Entity dead = w.world.create_entity();
  w.place(dead, {99.0f, 99.0f});
  w.world.delete_entity(dead);
  list.insert(list.begin() + 1, dead);
  list.push_back(w.world.create_entity());  // no position
  w.queue(invoker, "spawn", args(R"({"ty": "pig", "count": 2})"), ActionTargetEntities{{list.begin(), list.end()}});
  w.tick();
  EXPECT_TRUE(w.spawned().empty()) << "made at the maintenance after the walk";
  w.world.maintain();
  const auto made = w.spawned();
  ASSERT_EQ(made.size(), 6u);
  const float xs[] = {10.0f, 10.0f, 20.0f, 20.0f, 30.0f, 30.0f};
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i].second, (Vec2{xs[i], 5.0f})) << i;
    if (const auto* initial = w.world.get<InitialPositionComponent>(made[i].first)) {
      EXPECT_EQ(initial->position, made[i].second);
    }
    EXPECT_TRUE(w.world.get<TransformComponent>(made[i].first)->position.dirty);
  }
}

// At most 1,000 entities an invocation, over all its places: 100 at each of
// eleven targets is refused whole before its item is used up (logged once
// however often it comes), 100 at each of ten is made and uses one.
TEST(SpawnAction, AnInvocationMakesAtMostAThousandEntitiesOverAllItsPlaces) {
  for (const std::size_t targets : {std::size_t{11}, std::size_t{10}}) {
    SCOPED_TRACE(targets);
    velmoran::testing::MemoryLogCapture log;
    SpawnWorld w;
    const ecs::Entity invoker = w.world.create_entity();
    w.hold(invoker, 9, 3);
    ActionTargetList list;
    for (std::size_t i = 0; i < targets; ++i) {
      list.push_back(w.world.create_entity());
      w.place(list.back(), {10.0f + static_cast<float>(i), 5.0f});
    }
    for (int round = 0; round < 2; ++round) {
      w.queue(invoker, "spawn", args(R"({"ty": "pig", "count": 100})"), ActionTargetEntities{list}).active_item = 9;
      w.tick();
      w.world.maintain();
    }
    EXPECT_EQ(w.spawned().size(), targets == 10 ? 2000u : 0u);
    EXPECT_EQ(w.held(invoker), targets == 10 ? 1u : 3u);
    const std::string refused = "the invocation would spawn 1100 entities, at most 1000";
    const std::string text = log.text();
    const auto first = text.find(refused);
    EXPECT_EQ(first != std::string::npos, targets == 11) << text;
    if (first != std::string::npos) { EXPECT_EQ(text.find(refused, first + 1), std::string::npos) << "logged once"; }
  }
}

TEST(SpawnAction, NoPlaceNothingCountZeroUsesTheItemDryRunsKeepWaiting) {
  SpawnWorld w;
  const ecs::Entity unplaced = w.world.create_entity();
  w.hold(unplaced, 9, 3);
  w.queue(unplaced, "spawn", args(R"({"ty": "pig", "count": 1})")).active_item = 9;
  const ecs::Entity user = w.world.create_entity();
  w.place(user, {1.0f, 1.0f});
  w.hold(user, 9, 3);
  w.queue(user, "spawn", args(R"({"ty": "pig", "count": 0})")).active_item = 9;
  const ecs::Entity waiting = w.world.create_entity();
  w.place(waiting, {2.0f, 2.0f});
  ActionInvocation& dry = w.queue(waiting, "spawn", args(R"({"ty": "pig", "count": 1})"));
  dry.dry_run = true;
  dry.energy = 3;
  w.tick();
  w.world.maintain();
  EXPECT_EQ(w.held(unplaced), 3u);
  EXPECT_EQ(w.pending(unplaced, "spawn"), nullptr);
  EXPECT_EQ(w.held(user), 2u);
  EXPECT_NE(w.pending(waiting, "spawn"), nullptr);
  EXPECT_TRUE(w.spawned().empty());
}

TEST(SpawnAction, PlayersAndSpectatorsAreRefusedBeforeTheItemIsUsedLoggedOncePerKind) {
  velmoran::testing::MemoryLogCapture log;
  SpawnWorld w;
  const ecs::Entity user = w.world.create_entity();
  w.place(user, {1.0f, 1.0f});
  w.hold(user, 9, 5);
  for (int round = 0; round < 2; ++round) {
    for (const char* kind : {"player", "Spectator"}) {
      w.queue(user, "spawn", args(std::string(R"({"ty": ")") + kind + R"(", "count": 1})")).active_item = 9;
      w.tick();
      w.world.maintain();
      EXPECT_EQ(w.pending(user, "spawn"), nullptr) << kind;
    }
  }
  EXPECT_EQ(w.held(user), 5u) << "nothing used";
  const auto made = [&](entities::EntityType kind) {
    std::size_t n = 0;
    ecs::join(w.world.read<entities::EntityTypeComponent>()).each([&](const entities::EntityTypeComponent& type) {
      n += type.kind == kind ? 1 : 0;
    });
    return n;
  };
  EXPECT_EQ(made(entities::EntityType::Player), 0u);
  EXPECT_EQ(made(entities::EntityType::Spectator), 0u);
  const std::string text = log.text();
  EXPECT_EQ(testing::occurrences(text, "a Player belongs to a connection, spawn makes none"), 1u) << text;
  EXPECT_EQ(testing::occurrences(text, "a Spectator belongs to a connection, spawn makes none"), 1u) << text;

  // Other kinds are made as before.
  w.queue(user, "spawn", args(R"({"ty": "pig", "count": 1})")).active_item = 9;
  w.tick();
  w.world.maintain();
  EXPECT_EQ(w.spawned().size(), 1u);
  EXPECT_EQ(w.held(user), 4u);
}

TEST(SpawnAction, RemovesTagsAndTheDropSet) {
  SpawnWorld w(R"({"entities": {"pig": {"tags": ["pig", "healable", "neutrals"],
                                        "dropset": {"experience": 7, "allowance": [3, 4]}}}})");
  const ecs::Entity invoker = w.world.create_entity();
  w.place(invoker, {4.0f, 4.0f});
  w.queue(invoker, "spawn", args(R"({"ty": "pig", "count": 1})"));
  w.tick();
  w.world.maintain();
  ASSERT_EQ(w.spawned().size(), 1u);
  const ecs::Entity plain = w.spawned()[0].first;
  const auto* own_tags = w.world.get<tags::TagsComponent>(plain);
  ASSERT_NE(own_tags, nullptr) << "the pig prefab carries tags";
  ASSERT_FALSE(own_tags->tags.empty());
  const tags::Tag first = own_tags->tags.front();
  std::vector<tags::Tag> rest(own_tags->tags.begin() + 1, own_tags->tags.end());
  ASSERT_NE(w.world.get<dropset::DropSetComponent>(plain), nullptr);
  EXPECT_EQ(w.world.get<dropset::DropSetComponent>(plain)->experience, 7);

  const std::string json = R"({"ty": "pig", "count": 1, "remove_dropset": true, "remove_tags": [")" +
                           std::string(tags::tag_name(first)) + R"(", "treasurechest"]})";
  w.queue(invoker, "spawn", args(json));
  w.tick();
  w.world.maintain();
  ASSERT_EQ(w.spawned().size(), 2u);
  const ecs::Entity stripped = w.spawned()[1].first;
  EXPECT_EQ(w.world.get<tags::TagsComponent>(stripped)->tags, rest);
  const auto* drops = w.world.get<dropset::DropSetComponent>(stripped);
  ASSERT_NE(drops, nullptr);
  EXPECT_EQ(drops->allowance, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(drops->experience, 0);
  EXPECT_TRUE(drops->prevent_bonus_allowance);
}

// Marked entities with health; `dead_removed` deletes those the limit killed,
// as the death steps would.
struct LimitWorld {
  ecs::World world;
  ActionSpawnLimitSystem limit;
  explicit LimitWorld(std::uint64_t n) : limit(n) { ecs::ensure_access<ActionSpawnLimitSystem>(world); }
  ecs::Entity marked(float health = 100.0f, float max_health = 100.0f, bool with_health = true) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, ActionSpawnMarker{});
    if (with_health) {
      health::HealthComponent hp;
      hp.health.value = health;
      hp.max_health.value = max_health;
      world.insert(e, hp);
    }
    return e;
  }
  // Runs one tick; answers how many marked entities it killed.
  std::size_t tick() {
    world.maintain();
    limit.run(world);
    std::vector<ecs::Entity> killed;
    ecs::join(world.entities(), world.read<health::HealthComponent>())
        .each([&](ecs::Entity e, const health::HealthComponent& hp) {
          if (hp.health.value <= 0.0f) killed.push_back(e);
        });
    for (const ecs::Entity e : killed) world.delete_entity(e);
    return killed.size();
  }
  std::size_t markers() const { return world.read<ActionSpawnMarker>().size(); }
};

TEST(ActionSpawnLimit, KillsOnePerTickWhileAboveTheLimit) {
  LimitWorld w(10);
  for (int i = 0; i < 12; ++i) w.marked();
  EXPECT_EQ(w.tick(), 1u);
  EXPECT_EQ(w.tick(), 1u);
  EXPECT_EQ(w.tick(), 0u);
  w.world.maintain();
  EXPECT_EQ(w.markers(), 10u);
}

TEST(ActionSpawnLimit, TradeModeKillsEvenWithinTheLimit) {
  LimitWorld w(10);
  w.world.insert_resource(gamemode::GameModeResource{gamemode::GameMode::Trade});
  w.marked();
  w.marked();
  EXPECT_EQ(w.tick(), 1u);
  EXPECT_EQ(w.tick(), 1u);
  EXPECT_EQ(w.tick(), 0u);
}

TEST(ActionSpawnLimit, NoLimitKillsEveryMarkedEntityWithHealthAndTheChosenAlwaysDies) {
  LimitWorld w(0);
  w.marked(0.5f, 0.0f);      // a maximum of 0
  w.marked(500.0f, 100.0f);  // above twice its maximum
  w.marked(10.0f, -5.0f);    // a negative maximum
  w.marked(0.0f, 0.0f, false);  // counted, never chosen
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.tick(), 1u) << i;
  EXPECT_EQ(w.tick(), 0u);
  w.world.maintain();
  EXPECT_EQ(w.markers(), 1u);
}

TEST(ActionSpawnLimit, TheLimitIsReadFromTheSettings) {
  EXPECT_EQ(ActionSpawnLimitSystem(*Config::from_json_text(R"({"actions": {"spawn_limit": 25}})")).limit(), 25u);
  EXPECT_EQ(ActionSpawnLimitSystem(*Config::from_json_text(R"({"actions": {"spawn_limit": -3}})")).limit(), 0u);
  EXPECT_EQ(ActionSpawnLimitSystem(*Config::from_json_text("{}")).limit(), 0u);
}

}  // namespace spawn_actions_test_cases
}  // namespace velmoran::modules::actions

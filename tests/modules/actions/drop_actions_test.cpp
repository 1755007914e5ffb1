// "drop": its argument record, where the stack lands and what it holds.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>
#include <vector>

#include "modules/actions/drop_actions.h"
#include "modules/actions/skeleton.h"
#include "support/memory_log_capture.h"
#include "utils/random.h"
#include "modules/actions/action_world.h"

namespace velmoran::modules::actions {
namespace drop_actions_test_cases {

using testing::ActionWorld;
using testing::args;
using testing::occurrences;

constexpr inventory::ItemType kScroll = 7;

// Records for logs and rocks only: a sword has none.
const inventory::ItemsDatabase& database() {
  static const inventory::ItemsDatabase db = [] {
    inventory::ItemsDatabase d;
    for (const inventory::ItemType kind : {inventory::item::Log, inventory::item::Rock}) {
      inventory::ItemInfo info;
      info.item_type = kind;
      info.stack = 20;
      d.records.emplace(kind, info);
    }
    return d;
  }();
  return db;
}

// An action world whose "drop" uses the records above and whose drops are read.
struct DropWorld : ActionWorld {
  ecs::ReaderId reader;

  DropWorld() {
    static_cast<ActionHandler<DropAction>*>(system.table().find("drop"))->action().items = &database();
    reader = drops_channel().register_reader();
  }
  ecs::EventChannel<drop::DropEvent>& drops_channel() { return world.fetch_mut<ecs::EventChannel<drop::DropEvent>>(); }
  std::vector<drop::DropEvent> drops() {
    const auto read = drops_channel().read(reader);
    return {read.begin(), read.end()};
  }
  ecs::Entity at(Vec2 position) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(position, 0.0f));
    return e;
  }
  // The invoker holds two scrolls that the drop uses up.
  ActionInvocation& drop(ecs::Entity invoker, std::string_view json, ActionTarget target = ActionTargetThis{}) {
    hold(invoker, kScroll, 2);
    ActionInvocation& call = queue(invoker, "drop", args(json), std::move(target));
    call.active_item = kScroll;
    return call;
  }
};

TEST(ActionDropSetArgs, ReadsAKindNameAndABoundedCount) {
  struct Case {
    const char* json;
    std::optional<ActionDropSetArgs> read;  // none: the value does not read
    const char* error = "";
  };
  const Case cases[] = {
      {R"({"ty": "log", "count": 3})", ActionDropSetArgs{inventory::item::Log, 3}},
      {R"({"ty": "ROCK", "count": 0, "more": 1})", ActionDropSetArgs{inventory::item::Rock, 0}},
      {R"(["log", 4294967295])", ActionDropSetArgs{inventory::item::Log, 4294967295ull}},
      {R"({"ty": "log", "count": 4294967296})", std::nullopt,
       "invalid value: integer `4294967296`, expected a count of at most 4294967295"},
      {R"({"ty": "log", "count": -1})", std::nullopt, "invalid type: integer `-1`, expected an unsigned integer"},
      {R"({"ty": "pebble", "count": 1})", std::nullopt, "unknown variant `pebble`, there are no variants"},
      {R"({"ty": "log"})", std::nullopt, "missing field `count` of struct ActionDropSetArgs"},
      {R"(["log"])", std::nullopt, "invalid length 1, expected struct ActionDropSetArgs with 2 elements"},
      {"5", std::nullopt, "invalid type: integer `5`, expected struct ActionDropSetArgs"},
  };
  for (const Case& c : cases) {
    const auto read = read_action_drop_set_args(nlohmann::json::parse(c.json));
    ASSERT_EQ(read.has_value(), c.read.has_value()) << c.json;
    if (c.read) {
      EXPECT_EQ(read->ty, c.read->ty) << c.json;
      EXPECT_EQ(read->count, c.read->count) << c.json;
    } else {
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
}

TEST(DropAction, LandsAtTheInvokerThePointOrAPositionedEntity) {
  struct Case {
    const char* what;
    std::optional<Vec2> landed;  // none: nothing to act on, the scroll stays
  };
  const auto run = [](const Case& c, auto&& setup) {
    DropWorld w;
    const ecs::Entity invoker = w.world.create_entity();
    w.drop(invoker, R"({"ty": "log", "count": 3})", setup(w, invoker));
    w.tick();
    const auto drops = w.drops();
    EXPECT_EQ(w.pending(invoker, "drop"), nullptr) << c.what;
    EXPECT_EQ(w.held(invoker), c.landed ? 1u : 2u) << c.what;
    ASSERT_EQ(drops.size(), c.landed ? 1u : 0u) << c.what;
    if (c.landed) {
      EXPECT_EQ(drops[0].position.x, c.landed->x) << c.what;
      EXPECT_EQ(drops[0].position.y, c.landed->y) << c.what;
    }
  };
  run({"This: the invoker's place", Vec2{3, 4}}, [](DropWorld& w, ecs::Entity invoker) -> ActionTarget {
    w.world.insert(invoker, TransformComponent({3, 4}, 0.0f));
    return ActionTargetThis{};
  });
  run({"This without a transform", std::nullopt}, [](DropWorld&, ecs::Entity) -> ActionTarget {
    return ActionTargetThis{};
  });
  run({"Position: the point", Vec2{7, 8}}, [](DropWorld&, ecs::Entity) -> ActionTarget {
    return ActionTargetPosition{{7, 8}};
  });
  run({"Entities: the one with a place", Vec2{5, 6}}, [](DropWorld& w, ecs::Entity) -> ActionTarget {
    const ecs::Entity dead = w.at({1, 1});
    w.world.delete_entity(dead);
    return ActionTargetEntities{{dead, w.world.create_entity(), w.at({5, 6})}};
  });
  run({"Entities: none alive with a place", std::nullopt}, [](DropWorld& w, ecs::Entity) -> ActionTarget {
    const ecs::Entity dead = w.at({1, 1});
    w.world.delete_entity(dead);
    return ActionTargetEntities{{dead, w.world.create_entity()}};
  });
  run({"Entities: an empty list", std::nullopt}, [](DropWorld&, ecs::Entity) -> ActionTarget {
    return ActionTargetEntities{};
  });
}

TEST(DropAction, TheStackHoldsTheCountAsGivenWithNoOwnerNorSource) {
  for (const std::uint64_t count : {std::uint64_t{0}, std::uint64_t{4294967295ull}}) {
    DropWorld w;
    const ecs::Entity invoker = w.at({2, 2});
    w.drop(invoker, R"({"ty": "Rock", "count": )" + std::to_string(count) + "}");
    w.tick();
    const auto drops = w.drops();
    ASSERT_EQ(drops.size(), 1u) << count;
    const inventory::ItemStack& stack = drops[0].stack;
    EXPECT_EQ(stack.kind(), inventory::item::Rock);
    EXPECT_EQ(stack.count, count);  // not held to the stack limit of 20
    EXPECT_EQ(stack.lock_hash, std::nullopt);
    EXPECT_EQ(stack.source, std::nullopt);
    EXPECT_EQ(stack.uuid.size(), 36u);
    EXPECT_EQ(drops[0].entity, ecs::Entity{});  // from no entity's hands
  }
}

TEST(DropAction, ChoosesAmongThePlacesUniformly) {
  random::seed_thread_generator(45);
  DropWorld w;
  const std::array<ecs::Entity, 3> places = {w.at({10, 0}), w.at({20, 0}), w.at({30, 0})};
  std::array<int, 3> landed{};
  constexpr int kRuns = 600;
  for (int i = 0; i < kRuns; ++i) {
    const ecs::Entity invoker = w.world.create_entity();
    w.queue(invoker, "drop", args(R"({"ty": "log", "count": 1})"),
            ActionTargetEntities{{places.begin(), places.end()}});
    w.tick();
    for (const drop::DropEvent& d : w.drops()) landed[static_cast<std::size_t>(d.position.x / 10.0f) - 1] += 1;
  }
  EXPECT_EQ(landed[0] + landed[1] + landed[2], kRuns);
  for (const int n : landed) {
    EXPECT_GT(n, kRuns / 3 - 60);
    EXPECT_LT(n, kRuns / 3 + 60);
  }
}

TEST(DropAction, AKindWithoutARecordUsesNothingAndIsLoggedOnce) {
  velmoran::testing::MemoryLogCapture log;
  DropWorld w;
  const ecs::Entity invoker = w.at({2, 2});
  for (int i = 0; i < 2; ++i) {
    w.drop(invoker, R"({"ty": "sword", "count": 1})");
    w.tick();
    EXPECT_EQ(w.pending(invoker, "drop"), nullptr);
    EXPECT_EQ(w.held(invoker), 2u);
  }
  EXPECT_TRUE(w.drops().empty());
  EXPECT_EQ(occurrences(log.text(), "the items database has no record for Sword"), 1u);
}

TEST(DropAction, ADryRunKeepsTheInvocationAndDropsNothing) {
  DropWorld w;
  const ecs::Entity invoker = w.at({2, 2});
  ActionInvocation& call = w.drop(invoker, R"({"ty": "log", "count": 1})");
  call.dry_run = true;
  call.energy = 3;
  for (int i = 0; i < 2; ++i) {
    w.tick();
    ASSERT_NE(w.pending(invoker, "drop"), nullptr);
  }
  EXPECT_TRUE(w.drops().empty());
  EXPECT_EQ(w.held(invoker), 2u);
  w.pending(invoker, "drop")->dry_run = false;
  w.tick();
  EXPECT_EQ(w.pending(invoker, "drop"), nullptr);
  EXPECT_EQ(w.drops().size(), 1u);
  EXPECT_EQ(w.held(invoker), 1u);
}

// Every "drop" the bundled sacrifice outcomes name reads as a record.
TEST(ActionDropSetArgs, TheBundledSacrificeDropsRead) {
  std::ifstream file("../settings/sacrifices.json");
  ASSERT_TRUE(file.is_open());
  const auto settings = nlohmann::json::parse(file);
  std::size_t drops = 0;
  for (const auto& description : settings.at("sacrifices").at("config").at("descriptions")) {
    for (const auto& action : description.at("actions")) {
      if (action.value("action", "") != "drop") continue;
      ++drops;
      const auto read = read_action_drop_set_args(action.at("args"));
      EXPECT_TRUE(read) << action.dump() << ": " << read.error();
    }
  }
  EXPECT_GT(drops, 0u);
}

// Every bundled sacrifice outcome reads and takes the target its mode gives
// it (the players around for "all" and "random", the circle for "this"): an
// outcome whose action refuses that target would never take effect.
TEST(ActionDropSetArgs, TheBundledSacrificeOutcomesTakeTheTargetsOfTheirModes) {
  std::ifstream file("../settings/sacrifices.json");
  ASSERT_TRUE(file.is_open());
  const auto settings = nlohmann::json::parse(file);
  for (const auto& description : settings.at("sacrifices").at("config").at("descriptions")) {
    for (const auto& action : description.at("actions")) {
      SCOPED_TRACE(action.dump());
      velmoran::testing::MemoryLogCapture log;
      DropWorld w;
      const ecs::Entity circle = w.buffable({0.0f, 0.0f});
      const ecs::Entity player = w.buffable({2.0f, 0.0f});
      const bool self = action.at("mode").get<std::string>() == "this";
      w.queue(circle, action.at("action").get<std::string>(), args(action.at("args").dump()),
              self ? ActionTarget{ActionTargetThis{}} : ActionTarget{ActionTargetEntities{ActionTargetList{player}}});
      w.tick();
      EXPECT_FALSE(log.contains("is not supported")) << log.text();
      EXPECT_FALSE(log.contains("Can't deserialize")) << log.text();
    }
  }
}

}  // namespace drop_actions_test_cases
}  // namespace velmoran::modules::actions

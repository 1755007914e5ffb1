// Vacuum chests: which lying items they pull, how a pulled item goes into the
// bag (merged only by the bag's rule, a rest dropped), how the rest are
// pushed, and the settings and power states that pull nothing.
#include "modules/environment/systems/vacuum_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::modules::environment {
namespace {

using inventory::item::Coin;
using inventory::item::Log;
using inventory::item::Rock;

const inventory::ItemsDatabase& vacuum_items() {
  static const inventory::ItemsDatabase db = [] {
    inventory::ItemsDatabase d;
    for (auto [kind, limit] : {std::pair{Log, 20}, std::pair{Rock, 50}, std::pair{Coin, 1000}}) {
      inventory::ItemInfo info;
      info.item_type = kind;
      info.stack = limit;
      d.records[kind] = info;
    }
    return d;
  }();
  return db;
}

inventory::ItemStack vacuum_stack(inventory::ItemType kind, std::uint64_t count,
                                  std::optional<std::string> lock = std::nullopt) {
  auto stack = inventory::make_item_stack(inventory::item_info(vacuum_items(), kind), count);
  stack.lock_hash = std::move(lock);
  return stack;
}

constexpr Vec2 kChestAt{50.0f, 50.0f};

struct VacuumWorld {
  ecs::World world;
  VacuumSystem system{vacuum_items()};
  ecs::Entity chest;
  ecs::Entity bag;
  environment::AnchorToken token = new_anchor_token();

  explicit VacuumWorld(std::size_t slots = 2) {
    ecs::ensure_access<VacuumSystem>(world);
    world.insert_resource(spatial::make_game_spatial_hash());
    world.insert_resource(core::gameworld::Time{0.1, 10.0});
    bag = world.create_entity();
    inventory::BagComponent record;
    record.grid.value = inventory::new_grid(slots);
    world.insert(bag, record);
    chest = world.create_entity();
    world.insert(chest, TransformComponent(kChestAt, 0.0f));
    world.insert(chest, VacuumComponent{.radius = 5.0f,
                                        .max_speed = 4.0f,
                                        .start_speed = 1.0f,
                                        .collect_radius = 1.0f,
                                        .search_timeout = 1.0,
                                        .time_left = 0.0});
    world.insert(chest, inventory::ChestComponent{bag, token, std::nullopt});
    reader = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().register_reader();
    world.maintain();
  }

  // A lying item at `at`, with a body when asked.
  ecs::Entity item(Vec2 at, const inventory::ItemStack& stack, bool with_body = false) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, entities::EntityTypeComponent{entities::EntityType::Item});
    drop::DropComponent record;
    record.uuid = stack.uuid;
    record.item_type.value = stack.kind();
    record.item_count.value = static_cast<std::uint32_t>(stack.count);
    record.lock_hash.value = stack.lock_hash;
    world.insert(e, record);
    if (with_body) {
      auto physics = physics::new_physics_component();
      physics.body = world.fetch_mut<physics::PhysicsWorld>().insert_body(physics::BodyDesc{.position = at});
      world.insert(e, physics);
    }
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    world.maintain();
    return e;
  }

  void run() {
    system.run(world);
    world.maintain();
  }
  VacuumComponent& vacuum() { return *world.get_mut<VacuumComponent>(chest); }
  std::vector<inventory::Slot>& slots() { return world.get_mut<inventory::BagComponent>(bag)->grid.value.slots; }
  void fill(std::size_t slot, const inventory::ItemStack& stack) { slots()[slot].stack = stack; }
  std::vector<drop::DropEvent> drops() {
    const auto span = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().read(reader);
    return {span.begin(), span.end()};
  }
  ecs::ReaderId reader;
};

TEST(VacuumSystem, CollectsNearItemsItCanTakeAndLeavesTheRest) {
  enum class Fill { Empty, Full };
  enum class Outcome { Collected, ListedAndLeftAlone, NeverListed };
  struct Case {
    const char* name;
    inventory::ItemType kind;
    float distance;
    Fill fill;
    Outcome outcome;
  };
  const Case cases[] = {
      {"a log exactly on the chest", Log, 0.0f, Fill::Empty, Outcome::ListedAndLeftAlone},
      {"a log on the chest (within 0.01)", Log, 0.005f, Fill::Empty, Outcome::ListedAndLeftAlone},
      {"a log just beyond 0.01", Log, 0.02f, Fill::Empty, Outcome::Collected},
      {"a log inside the collect radius", Log, 0.9f, Fill::Empty, Outcome::Collected},
      {"a coin, even with an empty slot", Coin, 0.5f, Fill::Empty, Outcome::NeverListed},
      {"a log at a full chest", Log, 0.5f, Fill::Full, Outcome::NeverListed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VacuumWorld w;
    if (c.fill == Fill::Full) {
      w.fill(0, vacuum_stack(Rock, 50));
      w.fill(1, vacuum_stack(Log, 20));
    }
    const ecs::Entity lying = w.item({kChestAt.x + c.distance, kChestAt.y}, vacuum_stack(c.kind, 3), true);
    w.run();
    const bool collected = c.outcome == Outcome::Collected;
    EXPECT_NE(w.world.is_alive(lying), collected);
    if (collected) {
      ASSERT_TRUE(w.slots()[0].stack.has_value());
      EXPECT_EQ(w.slots()[0].stack->kind(), c.kind);
      EXPECT_EQ(w.slots()[0].stack->count, 3u);
      EXPECT_TRUE(w.world.get<inventory::BagComponent>(w.bag)->grid.dirty);
      EXPECT_TRUE(w.vacuum().pulled.empty());
    } else {
      if (c.fill == Fill::Empty) { EXPECT_FALSE(w.slots()[0].stack.has_value()) << "not taken into the bag"; }
      EXPECT_EQ(w.vacuum().pulled, c.outcome == Outcome::ListedAndLeftAlone ? std::vector<ecs::Entity>{lying}
                                                                            : std::vector<ecs::Entity>{});
      const auto body = *w.world.get<physics::PhysicsComponent>(lying)->body;
      const auto state = w.world.fetch<physics::PhysicsWorld>().body(body);
      ASSERT_TRUE(state.has_value());
      EXPECT_EQ(state->linear_velocity.x, 0.0f) << "not pushed";
      EXPECT_EQ(state->linear_velocity.y, 0.0f) << "not pushed";
    }
    if (c.fill == Fill::Full) {
      EXPECT_EQ(w.vacuum().time_left, 0.0) << "a full chest does not search";
      EXPECT_EQ(w.slots()[1].stack->count, 20u);
    }
    EXPECT_TRUE(w.drops().empty());
  }
}

TEST(VacuumSystem, MergesOnlyByTheBagsRuleAndDropsTheRestAtTheChest) {
  VacuumWorld w;
  w.fill(0, vacuum_stack(Log, 5, "aaaa1111"));
  const ecs::Entity foreign = w.item({kChestAt.x + 0.5f, kChestAt.y}, vacuum_stack(Log, 3, "bbbb2222"));
  w.run();
  EXPECT_FALSE(w.world.is_alive(foreign));
  EXPECT_EQ(w.slots()[0].stack->count, 5u) << "another owner's logs do not join the stack";
  ASSERT_TRUE(w.slots()[1].stack.has_value());
  EXPECT_EQ(w.slots()[1].stack->count, 3u);
  EXPECT_EQ(w.slots()[1].stack->lock_hash, "bbbb2222");

  // Room for 15 of 40 logs: the other 25 drop where the chest stands.
  w.vacuum().time_left = 0.0;
  const ecs::Entity many = w.item({kChestAt.x, kChestAt.y + 0.5f}, vacuum_stack(Log, 40, "aaaa1111"));
  w.run();
  EXPECT_FALSE(w.world.is_alive(many));
  EXPECT_EQ(w.slots()[0].stack->count, 20u);
  EXPECT_EQ(w.slots()[1].stack->count, 3u) << "the foreign stack takes none";
  const auto drops = w.drops();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].stack.count, 25u);
  EXPECT_EQ(drops[0].stack.lock_hash, "aaaa1111");
  EXPECT_EQ(drops[0].entity, w.chest);
  EXPECT_EQ(drops[0].position.x, kChestAt.x);
  EXPECT_EQ(drops[0].position.y, kChestAt.y);
}

TEST(VacuumSystem, PushesFartherItemsTowardsTheChest) {
  VacuumWorld w;
  const ecs::Entity lying = w.item({kChestAt.x + 3.0f, kChestAt.y}, vacuum_stack(Log, 1), true);
  w.run();
  ASSERT_EQ(w.vacuum().pulled.size(), 1u);
  const auto body = *w.world.get<physics::PhysicsComponent>(lying)->body;
  const auto state = w.world.fetch<physics::PhysicsWorld>().body(body);
  ASSERT_TRUE(state.has_value());
  // 1 + 4 x (1 - 3 / 5), towards the chest (west).
  EXPECT_NEAR(state->linear_velocity.x, -2.6f, 1e-5f);
  EXPECT_NEAR(state->linear_velocity.y, 0.0f, 1e-6f);
  EXPECT_EQ(w.vacuum().time_left, 1.0) << "the countdown restarts after a search";

  // Outside the radius it is not found; the pulled list keeps it until the
  // next search, and it goes at the start speed alone.
  w.world.get_mut<TransformComponent>(lying)->position.value = {kChestAt.x + 8.0f, kChestAt.y};
  w.run();
  EXPECT_NEAR(w.world.fetch<physics::PhysicsWorld>().body(body)->linear_velocity.x, -1.0f, 1e-5f);
}

TEST(VacuumSystem, PullsNothingWithABadSettingOrWithoutPower) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float radius;
    float max_speed;
    float collect_radius;
    double search_timeout;
    bool powered;
  };
  const Case cases[] = {
      {"radius 0", 0.0f, 4.0f, 1.0f, 1.0, true},
      {"negative radius", -5.0f, 4.0f, 1.0f, 1.0, true},
      {"radius not a number", nan, 4.0f, 1.0f, 1.0, true},
      {"infinite speed", 5.0f, inf, 1.0f, 1.0, true},
      {"collect radius not a number", 5.0f, 4.0f, nan, 1.0, true},
      {"search timeout not a number", 5.0f, 4.0f, 1.0f, std::nan(""), true},
      {"switched off", 5.0f, 4.0f, 1.0f, 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VacuumWorld w;
    auto& v = w.vacuum();
    v.radius = c.radius;
    v.max_speed = c.max_speed;
    v.collect_radius = c.collect_radius;
    v.search_timeout = c.search_timeout;
    ElectricalComponent part;
    part.energized.value = true;
    part.enabled.value = c.powered;
    w.world.insert(w.chest, part);
    const ecs::Entity near = w.item({kChestAt.x + 0.5f, kChestAt.y}, vacuum_stack(Log, 1), true);
    w.run();
    EXPECT_TRUE(w.world.is_alive(near));
    EXPECT_TRUE(w.vacuum().pulled.empty());
    EXPECT_FALSE(w.slots()[0].stack.has_value());
    const auto body = *w.world.get<physics::PhysicsComponent>(near)->body;
    EXPECT_EQ(w.world.fetch<physics::PhysicsWorld>().body(body)->linear_velocity.x, 0.0f);
  }

  VacuumWorld powered;
  ElectricalComponent part;
  part.energized.value = true;
  powered.world.insert(powered.chest, part);
  const ecs::Entity near = powered.item({kChestAt.x + 0.5f, kChestAt.y}, vacuum_stack(Log, 1));
  powered.run();
  EXPECT_FALSE(powered.world.is_alive(near)) << "enabled, energized and not overloaded";
}

TEST(VacuumPairsFilter, KeepsLyingItemsTheBagCanTake) {
  VacuumWorld w(3);
  w.fill(0, vacuum_stack(Log, 20));
  w.fill(1, vacuum_stack(Rock, 10, "aaaa1111"));
  w.fill(2, vacuum_stack(Rock, 50));
  const ecs::Entity log = w.item({60.0f, 60.0f}, vacuum_stack(Log, 1));
  const ecs::Entity own_rock = w.item({60.0f, 61.0f}, vacuum_stack(Rock, 1, "aaaa1111"));
  const ecs::Entity other_rock = w.item({60.0f, 62.0f}, vacuum_stack(Rock, 1, "bbbb2222"));
  const ecs::Entity coin = w.item({60.0f, 63.0f}, vacuum_stack(Coin, 1));
  const ecs::Entity not_an_item = w.item({60.0f, 64.0f}, vacuum_stack(Rock, 1, "aaaa1111"));
  w.world.get_mut<entities::EntityTypeComponent>(not_an_item)->kind = entities::EntityType::Player;
  const ecs::Entity unknown_kind = w.item({60.0f, 66.0f}, vacuum_stack(Rock, 1));
  w.world.get_mut<drop::DropComponent>(unknown_kind)->item_type.value = inventory::item::Sword;
  const ecs::Entity gone = w.item({60.0f, 65.0f}, vacuum_stack(Rock, 1, "aaaa1111"));
  w.world.delete_entity(gone);
  w.world.maintain();

  std::vector<ecs::Entity> candidates{log, own_rock, other_rock, coin, not_an_item, unknown_kind, gone};
  vacuum_pairs_filter(w.world, vacuum_items(), w.world.get<inventory::BagComponent>(w.bag)->grid.value, candidates);
  EXPECT_EQ(candidates, std::vector<ecs::Entity>{own_rock}) << "full logs, another owner's rocks, a coin, a player, a kind without a record";
}

}  // namespace
}  // namespace velmoran::modules::environment

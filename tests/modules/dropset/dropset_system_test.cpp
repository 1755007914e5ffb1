// Death drops in a small world: killer bonuses and multipliers, event
// increases, crates, emission records and the drop events themselves.
#include "modules/dropset/systems/dropset.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "utils/random.h"

namespace velmoran::modules::dropset {
namespace dropset_system_cases {

using entities::EntityType;
using inventory::ItemStack;
using inventory::ItemType;
namespace item = inventory::item;

const inventory::ItemsDatabase& database() {
  static const inventory::ItemsDatabase db = [] {
    inventory::ItemsDatabase d;
    for (auto [kind, limit] : {std::pair{item::Log, 20}, std::pair{item::Sword, 1}, std::pair{item::Coin, 100},
                               std::pair{item::PolarCoin, 100}, std::pair{item::HalloweenCoin, 100},
                               std::pair{item::HolidayCrate, 1}, std::pair{item::SpiderHat, 1},
                               std::pair{item::MoneyHat, 1}}) {
      inventory::ItemInfo info;
      info.item_type = kind;
      info.stack = limit;
      d.records[kind] = info;
    }
    return d;
  }();
  return db;
}

ItemStack dropped_stack(ItemType kind, std::uint64_t count) {
  return inventory::make_item_stack(inventory::item_info_cloned(database(), kind), count);
}

// One allday set of cost 1 and chance 1 giving `items`.
DropSetComponent drops_giving(std::vector<ItemStack> items, std::vector<std::int32_t> allowance = {}) {
  DropSetComponent drops;
  DropSet set;
  set.chance = 1;
  set.items = std::move(items);
  drops.sets.push_back(std::move(set));
  drops.allowance = std::move(allowance);
  return drops;
}

struct DropWorld {
  ecs::World world;
  DropSetSystem system{database()};
  ecs::ReaderId drops;
  ecs::ReaderId emissions;

  DropWorld() {
    world.register_component<DropSetComponent>();
    world.register_component<experience::ExperienceComponent>();
    world.register_component<hierarchy::ChildComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.register_component<buff::BuffComponent>();
    world.register_component<accounts::AppearanceComponent>();
    world.register_component<actions::ActionSpawnMarker>();
    world.register_component<tags::TagsComponent>();
    world.insert_resource(core::gameworld::Time{0.05, 100.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(gameevents::EventManager{});
    world.insert_resource(environment::DayTime{});
    world.insert_resource(drop::DropRateManager{});
    world.insert_resource(ecs::EventChannel<death::DeathEvent>{});
    drops = world.insert_resource(ecs::EventChannel<drop::DropEvent>{}).register_reader();
    emissions = world.insert_resource(ecs::EventChannel<accounts::EmissionEvent>{}).register_reader();
    system.run(world);  // the death reader starts here
  }

  ecs::Entity entity(EntityType kind, std::vector<tags::Tag> carried = {}) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, entities::EntityTypeComponent{kind});
    if (!carried.empty()) world.insert(e, tags::TagsComponent{std::move(carried)});
    return e;
  }

  ecs::Entity creature(DropSetComponent sets, std::vector<tags::Tag> carried = {}) {
    const ecs::Entity e = entity(EntityType::Wolf, std::move(carried));
    world.insert(e, std::move(sets));
    return e;
  }

  ecs::Entity player() {
    const ecs::Entity e = entity(EntityType::Player);
    world.insert(e, inventory::new_player_inventory());
    world.insert(e, buff::BuffComponent{});
    world.insert(e, accounts::AppearanceComponent{});
    return e;
  }

  void wear(ecs::Entity e, ItemType hat) { world.get_mut<inventory::InventoryComponent>(e)->hat_slot.value.stack = dropped_stack(hat, 1); }

  std::vector<drop::DropEvent> die(ecs::Entity dead, std::optional<ecs::Entity> killer = {},
                                   std::optional<Vec2> at = Vec2{3.0f, 4.0f}) {
    world.fetch_mut<ecs::EventChannel<death::DeathEvent>>().write(death::DeathEvent{at, dead, killer, false});
    system.run(world);
    const auto out = world.fetch<ecs::EventChannel<drop::DropEvent>>().read(drops);
    return {out.begin(), out.end()};
  }

  std::vector<accounts::EmissionEvent> emitted() {
    const auto out = world.fetch<ecs::EventChannel<accounts::EmissionEvent>>().read(emissions);
    return {out.begin(), out.end()};
  }
};

// Dropped count per kind.
std::map<ItemType, std::uint64_t> counts(const std::vector<drop::DropEvent>& events) {
  std::map<ItemType, std::uint64_t> out;
  for (const auto& event : events) out[event.stack.kind()] += event.stack.count;
  return out;
}

TEST(DropSetSystem, KillerBonusesAndTheirExceptions) {
  struct Case {
    const char* name;
    bool spider_hat = false;
    bool drop_buff = false;
    bool ignores_increase = false;
    bool prevent_bonus = false;
    bool owned_by_player = false;
    bool killer_dead = false;
    std::uint64_t logs = 0;
  } cases[] = {
      {.name = "no bonus", .logs = 1},
      {.name = "spider hat", .spider_hat = true, .logs = 3},
      {.name = "drop buff", .drop_buff = true, .logs = 3},
      {.name = "hat and buff", .spider_hat = true, .drop_buff = true, .logs = 5},
      {.name = "victim refuses increases", .spider_hat = true, .drop_buff = true, .ignores_increase = true, .logs = 1},
      {.name = "kind prevents bonus", .spider_hat = true, .drop_buff = true, .prevent_bonus = true, .logs = 1},
      {.name = "attached to a player", .spider_hat = true, .drop_buff = true, .owned_by_player = true, .logs = 1},
      {.name = "killer gone", .spider_hat = true, .drop_buff = true, .killer_dead = true, .logs = 1},
  };
  for (const Case& c : cases) {
    DropWorld w;
    auto sets = drops_giving({dropped_stack(item::Log, 1)});
    sets.prevent_bonus_allowance = c.prevent_bonus;
    std::vector<tags::Tag> carried;
    if (c.ignores_increase) carried.push_back(tags::Tag::IgnoreDropIncrease);
    const ecs::Entity victim = w.creature(std::move(sets), carried);
    const ecs::Entity killer = w.player();
    if (c.spider_hat) w.wear(killer, item::SpiderHat);
    if (c.drop_buff) buff::add_buff(*w.world.get_mut<buff::BuffComponent>(killer), buff::BuffKind::Drop, 60.0);
    if (c.owned_by_player) w.world.insert(victim, hierarchy::ChildComponent{w.player(), {}});
    if (c.killer_dead) {
      w.world.delete_entity(killer);
      w.world.maintain();
    }
    EXPECT_EQ(counts(w.die(victim, killer))[item::Log], c.logs) << c.name;
  }
}

TEST(DropSetSystem, LevelAndIncreasedDropEventsSetTheAllowance) {
  using Type = gamemode::GameEventKind::Type;
  struct Case {
    const char* name;
    std::int32_t level;  // 0: no experience component
    std::optional<float> increased_drop;
    bool owned_by_player;
    std::uint64_t logs;
  } cases[] = {
      {"no level", 0, {}, false, 2},
      {"level 2", 2, {}, false, 4},
      {"level 2, drop x2.5", 2, 2.5f, false, 4 + 6},
      {"drop x2.5 on base 2", 0, 2.5f, false, 2 + 3},
      {"drop x1", 0, 1.0f, false, 2},
      {"attached to a player gets no increase", 0, 2.5f, true, 2},
  };
  for (const Case& c : cases) {
    DropWorld w;
    const ecs::Entity victim = w.creature(drops_giving({dropped_stack(item::Log, 1)}, {2, 4}));
    if (c.level > 0) {
      experience::ExperienceComponent experience;
      experience.level.value = c.level;
      w.world.insert(victim, std::move(experience));
    }
    if (c.increased_drop) {
      gameevents::GameEvent event;
      event.id = "drop";
      event.kind = gamemode::GameEventKind{Type::IncreasedDrop, *c.increased_drop};
      w.world.fetch_mut<gameevents::EventManager>().active.emplace(event.id, event);
    }
    if (c.owned_by_player) w.world.insert(victim, hierarchy::ChildComponent{w.player(), {}});
    EXPECT_EQ(counts(w.die(victim))[item::Log], c.logs) << c.name;
  }
}

TEST(DropSetSystem, KillerSkinAndMoneyHatMultiplyCoins) {
  struct Case {
    std::int32_t skin;
    bool money_hat;
    std::uint64_t coin, polar, halloween;
  } cases[] = {
      {0, false, 5, 5, 5}, {28, false, 5, 10, 5}, {23, false, 5, 5, 10},
      {11, false, 5, 5, 10}, {0, true, 15, 5, 5}, {28, true, 15, 10, 5},
  };
  for (const Case& c : cases) {
    DropWorld w;
    const ecs::Entity victim = w.creature(
        drops_giving({dropped_stack(item::Coin, 5), dropped_stack(item::PolarCoin, 5), dropped_stack(item::HalloweenCoin, 5)}));
    const ecs::Entity killer = w.player();
    w.world.get_mut<accounts::AppearanceComponent>(killer)->skin_idx.value = c.skin;
    if (c.money_hat) w.wear(killer, item::MoneyHat);
    auto dropped = counts(w.die(victim, killer));
    EXPECT_EQ(dropped[item::Coin], c.coin) << "skin " << c.skin << " hat " << c.money_hat;
    EXPECT_EQ(dropped[item::PolarCoin], c.polar) << "skin " << c.skin;
    EXPECT_EQ(dropped[item::HalloweenCoin], c.halloween) << "skin " << c.skin;
  }
}

TEST(DropSetSystem, DropsFallAtTheDeathWithTheirOwnDirections) {
  DropWorld w;
  random::seed_thread_generator(3);
  const ecs::Entity victim = w.creature(drops_giving({dropped_stack(item::Sword, 3), dropped_stack(item::Log, 7)}));
  const auto dropped = w.die(victim, std::nullopt, Vec2{-2.5f, 8.0f});
  // Swords are single items: one drop each; logs merge into one.
  ASSERT_EQ(dropped.size(), 4u);
  std::set<std::string> uuids;
  for (const auto& event : dropped) {
    EXPECT_EQ(event.entity, victim);
    EXPECT_FLOAT_EQ(event.position.x, -2.5f);
    EXPECT_FLOAT_EQ(event.position.y, 8.0f);
    EXPECT_GE(event.direction.x, -0.5f);
    EXPECT_LT(event.direction.x, 0.5f);
    EXPECT_GE(event.direction.y, -0.5f);
    EXPECT_LT(event.direction.y, 0.5f);
    uuids.insert(event.stack.uuid);
  }
  EXPECT_EQ(uuids.size(), 4u);
  EXPECT_NE(dropped[0].direction.x, dropped[1].direction.x);
  EXPECT_EQ(counts(dropped), (std::map<ItemType, std::uint64_t>{{item::Log, 7}, {item::Sword, 3}}));

  // One emission record per chosen stack, before stacks are split or merged.
  const auto emitted = w.emitted();
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[0].item, item::Sword);
  EXPECT_EQ(emitted[0].count, 3u);
  EXPECT_EQ(emitted[1].item, item::Log);
}

// Creatures of a kind share their sets, the stacks' identities with them: the
// items of two deaths are still items of their own.
TEST(DropSetSystem, DeathsOfOneKindDropItemsOfTheirOwn) {
  DropWorld w;
  const DropSetComponent shared = drops_giving({dropped_stack(item::Sword, 1)});
  const ecs::Entity first = w.creature(shared);
  const ecs::Entity second = w.creature(shared);
  ASSERT_TRUE(w.world.get<DropSetComponent>(first)->sets.shares_table_with(w.world.get<DropSetComponent>(second)->sets));
  const auto from_first = w.die(first, std::nullopt, Vec2{0.0f, 0.0f});
  const auto from_second = w.die(second, std::nullopt, Vec2{0.0f, 0.0f});
  ASSERT_EQ(from_first.size(), 1u);
  ASSERT_EQ(from_second.size(), 1u);
  EXPECT_EQ(from_first[0].stack.kind(), item::Sword);
  EXPECT_NE(from_first[0].stack.uuid, from_second[0].stack.uuid);
  EXPECT_NE(from_first[0].stack.uuid, shared.sets[0].items[0].uuid);
}

TEST(DropSetSystem, DeathsThatDropNothing) {
  DropWorld w;
  const ecs::Entity no_position = w.creature(drops_giving({dropped_stack(item::Log, 1)}));
  EXPECT_TRUE(w.die(no_position, std::nullopt, std::nullopt).empty());

  const ecs::Entity no_sets = w.entity(EntityType::Wolf);
  EXPECT_TRUE(w.die(no_sets).empty());

  const ecs::Entity gone = w.creature(drops_giving({dropped_stack(item::Log, 1)}));
  w.world.delete_entity(gone);
  w.world.maintain();
  EXPECT_TRUE(w.die(gone).empty());

  // A rate-limited kind is held back until its interval has passed.
  auto& rates = w.world.fetch_mut<drop::DropRateManager>();
  rates.interval[item::Log] = 30.0;
  rates.last_drop_time[item::Log] = 80.0;  // now is 100
  const ecs::Entity limited = w.creature(drops_giving({dropped_stack(item::Log, 1), dropped_stack(item::Sword, 1)}));
  EXPECT_EQ(counts(w.die(limited)), (std::map<ItemType, std::uint64_t>{{item::Sword, 1}}));
  EXPECT_EQ(w.emitted().size(), 1u);

  // A dying player drops its sets but writes no emission record.
  const ecs::Entity player = w.player();
  w.world.insert(player, drops_giving({dropped_stack(item::Sword, 1)}));
  EXPECT_EQ(w.die(player).size(), 1u);
  EXPECT_TRUE(w.emitted().empty());
}

TEST(DropSetSystem, OnlyKilledEnemiesRollCratesAndCratesStayCrates) {
  using Type = gamemode::GameEventKind::Type;
  struct Case {
    const char* name;
    bool enemy;
    bool player;
    bool spawned_by_action;
    bool owned_by_player;
    bool christmas;
    bool rolls;
  } cases[] = {
      {"enemy", true, false, false, false, false, true},
      {"enemy at christmas", true, false, false, false, true, true},
      {"not an enemy", false, false, false, false, false, false},
      {"a player", true, true, false, false, false, false},
      {"spawned by an action", true, false, true, false, false, false},
      {"attached to a player", true, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    DropWorld w;
    gameevents::GameEvent hunt;
    hunt.id = "hunt";
    hunt.kind = gamemode::GameEventKind{Type::CrateHunt, 0.0f};
    w.world.fetch_mut<gameevents::EventManager>().active.emplace(hunt.id, hunt);
    if (c.christmas) {
      gameevents::GameEvent christmas;
      christmas.id = "christmas";
      christmas.kind = gamemode::GameEventKind{Type::Christmas, 0.0f};
      w.world.fetch_mut<gameevents::EventManager>().active.emplace(christmas.id, christmas);
    }
    const ecs::Entity owner = w.player();
    random::seed_thread_generator(21);
    std::map<ItemType, int> crates;
    for (int i = 0; i < 3000; ++i) {
      std::vector<tags::Tag> carried;
      if (c.enemy) carried.push_back(tags::Tag::Enemies);
      const ecs::Entity victim = w.entity(c.player ? EntityType::Player : EntityType::Wolf, carried);
      w.world.insert(victim, DropSetComponent{});
      if (c.spawned_by_action) w.world.insert(victim, actions::ActionSpawnMarker{});
      if (c.owned_by_player) w.world.insert(victim, hierarchy::ChildComponent{owner, {}});
      for (const auto& event : w.die(victim, owner)) {
        ++crates[event.stack.kind()];
        EXPECT_EQ(event.stack.count, 1u);
        EXPECT_FALSE(event.stack.lock_hash.has_value());
        // The bronze, silver and golden crates keep their own kind and borrow
        // the rest of the log record.
        if (event.stack.kind() != item::HolidayCrate) { EXPECT_EQ(event.stack.stack_limit(), 20u); }
      }
      w.world.delete_entity(victim);
      w.world.maintain();
    }
    if (!c.rolls) {
      EXPECT_TRUE(crates.empty()) << c.name;
      continue;
    }
    int total = 0;
    for (const auto& [kind, n] : crates) {
      EXPECT_TRUE(inventory::is_crate_or_key_kind(kind) || kind == item::HolidayCrate) << c.name << ": " << kind;
      total += n;
    }
    EXPECT_GT(total, 15) << c.name;  // about 45 expected at 0.015
    EXPECT_EQ(crates.contains(item::HolidayCrate), c.christmas) << c.name;
  }
}

}  // namespace dropset_system_cases
}  // namespace velmoran::modules::dropset

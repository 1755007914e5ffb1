// Gathering: what a hit on a resource yields, the multipliers, the hits that
// yield nothing, and faulty numbers that must not spoil a resource.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/ecs/system.h"
#include "modules/gather/systems/gathering.h"

namespace velmoran::modules::gather {
namespace gathering_cases {

namespace item = inventory::item;
using damage::HealthLossEvent;
using inventory::kNoItem;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr inventory::ItemType kAxe = item::Axe;

// Logs stack to 20; the axe gathers 2× from nature and 3× from trees
// ("axeable"), the sword has no gathering table.
const inventory::ItemsDatabase& database() {
  static const inventory::ItemsDatabase db = [] {
    inventory::ItemsDatabase d;
    inventory::ItemInfo log;
    log.item_type = item::Log;
    log.stack = 20;
    d.records[item::Log] = log;
    inventory::ItemInfo axe;
    axe.item_type = kAxe;
    axe.stack = 1;
    inventory::MeleeWeaponAction melee;
    melee.gathering = {{tags::Tag::Nature, 2.0f}, {tags::Tag::Axeable, 3.0f}};
    axe.item_action = inventory::ItemAction(inventory::ItemActionKind::meleeweapon, melee);
    d.records[kAxe] = axe;
    inventory::ItemInfo sword;
    sword.item_type = item::Sword;
    sword.stack = 1;
    d.records[item::Sword] = sword;
    return d;
  }();
  return db;
}

struct GatherWorld {
  ecs::World world;
  GatheringSystem system;
  ecs::ReaderId adds, emissions, quests;
  ecs::Entity player;

  explicit GatherWorld(GatheringSettings settings = {2.0f, 5.0f}) : system(settings, database()) {
    ecs::ensure_access<GatheringSystem>(world);
    adds = world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>().register_reader();
    emissions = world.fetch_mut<ecs::EventChannel<accounts::EmissionEvent>>().register_reader();
    quests = world.fetch_mut<ecs::EventChannel<progression::QuestEvent>>().register_reader();
    player = world.create_entity();
    world.insert(player, inventory::new_player_inventory());
    world.insert(player, authentication::AuthenticationComponent{"user-1"});
  }

  ecs::Entity tree(std::uint32_t base_total = 10, std::vector<tags::Tag> with = {}) {
    const ecs::Entity e = world.create_entity();
    environment::GatheringComponent g;
    g.base_total = base_total;
    g.item_type = item::Log;
    world.insert(e, g);
    world.fetch_mut<tags::Tags>().set_entity_tags(e.index, with);
    return e;
  }
  environment::GatheringComponent& of(ecs::Entity e) { return *world.get_mut<environment::GatheringComponent>(e); }

  // One tick's health losses, gathered.
  void hits(std::vector<HealthLossEvent> losses) {
    world.fetch_mut<damage::HealthLossEvents>().events = std::move(losses);
    world.maintain();
    system.run(world);
  }
  HealthLossEvent hit(ecs::Entity victim, float before, float after, inventory::ItemType held = kAxe,
                      inventory::ItemType second = kNoItem, float max = 100.0f) const {
    return {held, second, player, victim, before, after, max};
  }
  std::vector<inventory::InventoryAddEvent> given() {
    const auto span = world.fetch<ecs::EventChannel<inventory::InventoryAddEvent>>().read(adds);
    return {span.begin(), span.end()};
  }
  std::vector<std::uint64_t> counts() {
    std::vector<std::uint64_t> out;
    for (const auto& add : given()) out.push_back(add.stack.count);
    return out;
  }
};

TEST(Gathering, TwoHitsOfFifteenOnATreeOfTenGiveTwoThenOneLog) {
  GatherWorld w;
  const ecs::Entity tree = w.tree();
  w.hits({w.hit(tree, 100.0f, 85.0f)});
  const auto first = w.given();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].stack.kind(), item::Log);
  EXPECT_EQ(first[0].stack.count, 2u);
  EXPECT_EQ(first[0].reason, "gather");
  EXPECT_EQ(first[0].entity, w.player);
  EXPECT_FALSE(first[0].drop_overflow);
  EXPECT_EQ(first[0].stack.source, "user-1");
  EXPECT_FALSE(first[0].stack.lock_hash.has_value());
  EXPECT_FLOAT_EQ(w.of(tree).remainder, -0.5f);

  w.hits({w.hit(tree, 85.0f, 70.0f)});
  EXPECT_EQ(w.counts(), (std::vector<std::uint64_t>{1}));
  EXPECT_FLOAT_EQ(w.of(tree).remainder, 0.0f);
}

TEST(Gathering, ThrownItemsProjectilesAndTheBareHandYieldNothing) {
  GatherWorld w;
  const ecs::Entity tree = w.tree();
  w.of(tree).remainder = 0.75f;
  w.hits({w.hit(tree, 100.0f, 50.0f, kNoItem, item::Sword),  // thrown sword: second kind only
          w.hit(tree, 100.0f, 50.0f, item::Bow, item::Arrow),  // an arrow from a bow
          w.hit(tree, 100.0f, 50.0f, kNoItem, kNoItem)});      // bare hand
  EXPECT_TRUE(w.given().empty());
  EXPECT_FLOAT_EQ(w.of(tree).remainder, 0.75f);
}

// The tag bonus is the largest of the held item's multipliers among the
// tree's tags; the buff and the hat multiply on top.
TEST(Gathering, TagBuffAndHatMultipliersCombine) {
  struct Case {
    const char* name;
    std::vector<tags::Tag> tags;
    inventory::ItemType held;
    bool buff, hat;
    std::uint64_t logs;
  };
  // 10 per whole tree; each hit takes 10% of it: 1 log before multipliers.
  const Case cases[] = {
      {"no tags", {}, kAxe, false, false, 1},
      {"nature only", {tags::Tag::Nature}, kAxe, false, false, 2},
      {"largest of two", {tags::Tag::Nature, tags::Tag::Axeable}, kAxe, false, false, 3},
      {"no matching tag", {tags::Tag::Buildings}, kAxe, false, false, 1},
      {"item without a table", {tags::Tag::Nature}, item::Sword, false, false, 1},
      {"buff", {}, kAxe, true, false, 2},
      {"hat", {}, kAxe, false, true, 5},
      {"all three", {tags::Tag::Axeable}, kAxe, true, true, 20},  // 30 cut to the stack of 20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GatherWorld w;
    const ecs::Entity tree = w.tree(10, c.tags);
    if (c.buff) {
      buff::BuffComponent buffs;
      buff::add_buff(buffs, buff::BuffKind::Gather, 30.0);
      w.world.insert(w.player, buffs);
    }
    if (c.hat) {
      inventory::ItemInfo hat;
      hat.item_type = item::HalloweenHat;
      hat.stack = 1;
      w.world.get_mut<inventory::InventoryComponent>(w.player)->hat_slot.value.stack = inventory::make_item_stack(hat, 1);
    }
    w.hits({w.hit(tree, 100.0f, 90.0f, c.held)});
    EXPECT_EQ(w.counts(), (std::vector<std::uint64_t>{c.logs}));
    EXPECT_GE(w.of(tree).remainder, -1.0f);
    EXPECT_LE(w.of(tree).remainder, 1.0f);
  }
}

// Without the two keys the buff and the hat multiply by 0: only a carried
// remainder of at least a half still gives a log.
TEST(Gathering, MissingMultiplierKeysGiveZero) {
  const auto empty = Config::from_json_text("{}");
  const GatheringSettings none = read_gathering_settings(empty.value());
  EXPECT_EQ(none.buff_multiplier, 0.0f);
  EXPECT_EQ(none.hat_multiplier, 0.0f);

  GatherWorld w(none);
  buff::BuffComponent buffs;
  buff::add_buff(buffs, buff::BuffKind::Gather, 30.0);
  w.world.insert(w.player, buffs);
  const ecs::Entity tree = w.tree();
  w.hits({w.hit(tree, 100.0f, 50.0f)});
  EXPECT_EQ(w.counts(), (std::vector<std::uint64_t>{0}));  // still handed over, empty
  w.of(tree).remainder = 0.5f;
  w.hits({w.hit(tree, 50.0f, 0.0f)});
  EXPECT_EQ(w.counts(), (std::vector<std::uint64_t>{1}));
  EXPECT_FLOAT_EQ(w.of(tree).remainder, -0.5f);
}

// The bundled values, and a value from the environment that is no number
// or does not fit 32 bits: it counts as missing.
TEST(Gathering, SettingsComeFromTheBundledFileAndRefuseNumbersThatAreNotFinite) {
  const auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled.has_value()) << bundled.error();
  const GatheringSettings read = read_gathering_settings(*bundled);
  EXPECT_GT(read.buff_multiplier, 0.0f);
  EXPECT_GT(read.hat_multiplier, 0.0f);

  const auto bad = load_configuration_from("../settings", std::nullopt, std::nullopt,
                                           {{"VELMORAN__BUFFS__GATHER__BONUS_MULTIPLIER", "nan"},
                                            {"VELMORAN__HATS__HALLOWEENHAT__GATHERING_MULTIPLIER", "1e39"}});
  ASSERT_TRUE(bad.has_value()) << bad.error();
  const GatheringSettings refused = read_gathering_settings(*bad);
  EXPECT_EQ(refused.buff_multiplier, 0.0f);
  EXPECT_EQ(refused.hat_multiplier, 0.0f);
}

// A maximum health of 0 or less, or numbers that are none, count as a share
// of 0; the remainder stays finite and later hits yield again.
TEST(Gathering, FaultyHealthNumbersNeverEndAResourcesYield) {
  GatherWorld w;
  const ecs::Entity tree = w.tree();
  w.of(tree).remainder = 0.25f;
  w.hits({w.hit(tree, 100.0f, 85.0f, kAxe, kNoItem, 0.0f), w.hit(tree, 100.0f, 85.0f, kAxe, kNoItem, -5.0f),
          w.hit(tree, kNaN, 85.0f), w.hit(tree, 100.0f, 85.0f, kAxe, kNoItem, kNaN),
          w.hit(tree, kInf, 85.0f)});
  // No share at all, then a share of infinity cut to the whole tree.
  EXPECT_EQ(w.counts(), (std::vector<std::uint64_t>{0, 0, 0, 0, 10}));
  EXPECT_TRUE(std::isfinite(w.of(tree).remainder));
  w.of(tree).remainder = 0.0f;
  w.hits({w.hit(tree, 100.0f, 85.0f)});
  EXPECT_EQ(w.counts(), (std::vector<std::uint64_t>{2}));
}

TEST(Gathering, TheYieldRoundsHalvesAwayCapsAtTheStackAndKeepsTheRemainderWithinOne) {
  struct Case {
    float factor, share, remainder;
    std::uint64_t count;
    float left;
  };
  const Case cases[] = {
      {10.0f, 0.15f, 0.0f, 2, -0.5f},   {10.0f, 0.15f, -0.5f, 1, 0.0f}, {10.0f, 0.04f, 0.0f, 0, 0.4f},
      {10.0f, 0.0f, -0.7f, 0, -0.7f},   {100.0f, 1.0f, 0.0f, 20, 1.0f},  {kInf, 1.0f, 0.0f, 20, 1.0f},
      {kInf, 0.0f, 0.3f, 0, 0.3f},      {kNaN, 1.0f, 0.3f, 0, 0.3f},     {1.0f, 1.0f, kNaN, 0, 0.0f},
      {10.0f, -1.0f, 0.0f, 0, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.factor << " x " << c.share << " + " << c.remainder);
    const GatherYield yield = gather_yield(c.factor, c.share, c.remainder, 20);
    EXPECT_EQ(yield.count, c.count);
    EXPECT_FLOAT_EQ(yield.remainder, c.left);
  }
  EXPECT_FLOAT_EQ(health_share(100.0f, -30.0f, 100.0f), 1.0f);  // only what was there counts
  EXPECT_FLOAT_EQ(health_share(0.0f, 0.0f, 100.0f), 0.0f);
  EXPECT_FLOAT_EQ(health_share(300.0f, 0.0f, 100.0f), 1.0f);
}

// The statistic needs a collector and an id; emission and quest events go
// to every attacker with an inventory; a dead resource, a dead attacker or
// one without an inventory gets nothing (the yield is still worked out).
TEST(Gathering, RecordsStatisticsEmissionsAndQuestsOnlyForLivingHolders) {
  GatherWorld w;
  const ecs::Entity tree = w.tree();
  w.hits({w.hit(tree, 100.0f, 70.0f)});
  EXPECT_TRUE(w.world.fetch<stats::StatisticsData>().records.empty());
  const auto emitted = w.world.fetch<ecs::EventChannel<accounts::EmissionEvent>>().read(w.emissions);
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].item, item::Log);
  EXPECT_EQ(emitted[0].count, 3u);
  const auto quested = w.world.fetch<ecs::EventChannel<progression::QuestEvent>>().read(w.quests);
  ASSERT_EQ(quested.size(), 1u);
  EXPECT_EQ(quested[0].entity, w.player);
  EXPECT_EQ(quested[0].count, 3u);
  EXPECT_EQ(quested[0].kind, 7u);
  EXPECT_EQ(quested[0].a, item::Log);
  (void)w.given();

  w.world.insert(w.player, id::IdComponent{42});
  w.world.insert(w.player, progression::StatisticsCollectorComponent{});
  w.hits({w.hit(tree, 70.0f, 40.0f)});
  EXPECT_EQ(w.world.fetch<stats::StatisticsData>().records.at(42).gather.at(item::Log), 3u);
  (void)w.given();

  const ecs::Entity felled = w.tree();
  w.world.insert(felled, death::DeadComponent{});
  const ecs::Entity bystander = w.world.create_entity();  // hits, but holds nothing
  w.of(tree).remainder = 0.0f;
  w.hits({w.hit(felled, 100.0f, 50.0f), {kAxe, kNoItem, bystander, tree, 40.0f, 25.0f, 100.0f}});
  EXPECT_TRUE(w.given().empty());
  EXPECT_FLOAT_EQ(w.of(felled).remainder, 0.0f);
  EXPECT_FLOAT_EQ(w.of(tree).remainder, -0.5f);  // 1.5 worked out, handed to nobody

  w.world.delete_entity(w.player);
  w.hits({w.hit(tree, 25.0f, 10.0f)});
  EXPECT_TRUE(w.given().empty());
}

}  // namespace gathering_cases
}  // namespace velmoran::modules::gather

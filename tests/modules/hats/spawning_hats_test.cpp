// The kill test and the hats that reward kills: the druid hat's wolves and
// the seasonal hats' candy.
#include <gtest/gtest.h>

#include "core/argconfig/config.h"
#include "modules/damage/kills.h"
#include "modules/hats/systems/druidhat.h"
#include "modules/hats/systems/pumpkinhat.h"
#include "modules/hats/systems/santahat.h"
#include "modules/hats/hat_world.h"

namespace velmoran::modules::hats {
namespace {

using damage::testing::HatWorld;
using damage::testing::OwnedUnitSpawn;
using damage::testing::recorded_spawns;
using entities::EntityType;
namespace item = inventory::item;

struct KillWorld : HatWorld {
  ecs::Entity killer;
  KillWorld() {
    prepare<DruidHatSystem, PumpkinHatSystem, SantaHatSystem>();
    killer = receiver();
    recorded_spawns().clear();
    random::seed_thread_generator(11);
  }
};

TEST(CharacterKills, OnlyDeadCharactersWithALiveLastAttackerCount) {
  KillWorld w;
  const ecs::Entity counted = w.victim_of(w.killer, {1.0f, 2.0f});
  const ecs::Entity alive = w.victim_of(w.killer);
  w.world.get_mut<health::HealthComponent>(alive)->health.value = 0.5f;
  const ecs::Entity tree = w.victim_of(w.killer);
  w.tag(tree, {tags::Tag::Nature});
  const ecs::Entity unattacked = w.victim_of(w.killer);
  w.world.get_mut<damage::DamageReceiverComponent>(unattacked)->last_attacker.reset();
  const ecs::Entity dead_killer = w.receiver();
  const ecs::Entity orphan = w.victim_of(dead_killer);
  w.world.delete_entity(dead_killer);
  const ecs::Entity unplaced = w.victim_of(w.killer);
  w.world.remove<TransformComponent>(unplaced);
  const ecs::Entity no_number = w.victim_of(w.killer);
  w.world.get_mut<health::HealthComponent>(no_number)->health.value = std::nanf("");
  w.world.maintain();

  std::vector<damage::CharacterKill> kills;
  damage::for_each_character_kill(w.world, [&](const damage::CharacterKill& kill) { kills.push_back(kill); });
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0].victim, counted);
  EXPECT_EQ(kills[0].killer, w.killer);
  EXPECT_EQ(kills[0].position, (Vec2{1.0f, 2.0f}));
  (void)orphan;
}

TEST(DruidHat, RaisesAWolfWhileTheWearerHasFewerThanTheCount) {
  struct Case {
    const char* name;
    std::uint32_t spawn_count;
    int wolves, dead_wolves, other_units;
    bool parent = true;
    bool hat = true;
    bool character_victim = true;
    bool spawns;
  };
  const Case cases[] = {
      {"count 0 never raises", 0, 0, 0, 0, true, true, true, false},
      {"count 2, one wolf: a second", 2, 1, 0, 0, true, true, true, true},
      {"count 2, two wolves: none", 2, 2, 0, 0, true, true, true, false},
      {"dead wolves and other units do not count", 2, 1, 2, 3, true, true, true, true},
      {"no parent record", 2, 0, 0, 0, false, true, true, false},
      {"no druid hat", 2, 0, 0, 0, true, false, true, false},
      {"the victim is no character", 2, 0, 0, 0, true, true, false, false},
  };
  for (const Case& c : cases) {
    KillWorld w;
    if (c.parent) w.world.insert(w.killer, hierarchy::ParentComponent{});
    for (int i = 0; i < c.wolves; ++i) w.unit_of(w.killer, EntityType::WolfUnit);
    for (int i = 0; i < c.dead_wolves; ++i) w.world.delete_entity(w.unit_of(w.killer, EntityType::WolfUnit));
    for (int i = 0; i < c.other_units; ++i) w.unit_of(w.killer, EntityType::Shadow1Unit);
    w.wear(w.killer, c.hat ? item::DruidHat : item::BoneHat);
    const ecs::Entity victim = w.victim_of(w.killer, {5.0f, 6.0f});
    if (!c.character_victim) w.tag(victim, {tags::Tag::Buildings});
    w.world.maintain();
    DruidHatSystem system({.spawn_chance = 1.0f, .spawn_count = c.spawn_count}, &damage::testing::record_owned_unit_spawn);
    system.run(w.world);
    ASSERT_EQ(recorded_spawns().size(), c.spawns ? 1u : 0u) << c.name;
    if (!c.spawns) continue;
    const OwnedUnitSpawn& spawn = recorded_spawns()[0];
    EXPECT_EQ(spawn.kind, EntityType::WolfUnit) << c.name;
    EXPECT_EQ(spawn.position, (Vec2{5.0f, 6.0f})) << c.name;
    EXPECT_EQ(spawn.owner, w.killer) << c.name;
    EXPECT_EQ(spawn.owner_id, w.id(w.killer)) << c.name;
  }
}

TEST(DruidHat, WolfLevelIsHalfTheWearersAtLeastOne) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> wearer_level, wolf_level;
  };
  const Case cases[] = {
      {"level 1", 1, 1},
      {"level 7", 7, 3},
      {"no experience", {}, {}},
  };
  for (const Case& c : cases) {
    KillWorld w;
    w.world.insert(w.killer, hierarchy::ParentComponent{});
    if (c.wearer_level) w.set_level(w.killer, *c.wearer_level);
    w.wear(w.killer, item::DruidHat);
    w.victim_of(w.killer);
    w.world.maintain();
    DruidHatSystem system({.spawn_chance = 1.0f, .spawn_count = 5}, &damage::testing::record_owned_unit_spawn);
    system.run(w.world);
    ASSERT_EQ(recorded_spawns().size(), 1u) << c.name;
    EXPECT_EQ(recorded_spawns()[0].level, c.wolf_level) << c.name;
  }
}

TEST(DruidHat, MissingKeysGiveChanceZeroAndAWearerWithoutIdRaisesNothing) {
  KillWorld w;
  w.world.insert(w.killer, hierarchy::ParentComponent{});
  w.wear(w.killer, item::DruidHat);
  w.victim_of(w.killer);
  w.world.maintain();
  const auto settings = read_spawn_hat_settings(*Config::from_json_text("{}"), "druidhat");
  EXPECT_EQ(settings.spawn_chance, 0.0f);
  EXPECT_EQ(settings.spawn_count, 0u);
  DruidHatSystem unset(settings, &damage::testing::record_owned_unit_spawn);
  unset.run(w.world);
  EXPECT_TRUE(recorded_spawns().empty());

  w.world.remove<id::IdComponent>(w.killer);
  DruidHatSystem sure({.spawn_chance = 1.0f, .spawn_count = 5}, &damage::testing::record_owned_unit_spawn);
  sure.run(w.world);
  EXPECT_TRUE(recorded_spawns().empty());
}

// A world with candy in its items database and a Halloween or Christmas event.
struct CandyWorld : KillWorld {
  inventory::ItemsDatabase database;
  ecs::ReaderId drops_reader, emissions_reader;
  CandyWorld() {
    inventory::ItemInfo candy;
    candy.item_type = item::Candy;
    candy.stack = 100;
    database.records[item::Candy] = candy;
    drops_reader = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().register_reader();
    emissions_reader = world.fetch_mut<ecs::EventChannel<accounts::EmissionEvent>>().register_reader();
  }
  void start_event(gamemode::GameEventKind::Type type) {
    gameevents::GameEvent event;
    event.id = "season";
    event.kind.type = type;
    world.fetch_mut<gameevents::EventManager>().active.emplace(event.id, event);
  }
  std::vector<drop::DropEvent> drops() {
    std::vector<drop::DropEvent> out;
    for (const auto& d : world.fetch<ecs::EventChannel<drop::DropEvent>>().read(drops_reader)) out.push_back(d);
    return out;
  }
  std::size_t emissions() {
    return world.fetch<ecs::EventChannel<accounts::EmissionEvent>>().read(emissions_reader).size();
  }
};

TEST(SeasonalHats, CandyOnlyWhileTheirEventRuns) {
  struct Case {
    const char* name;
    bool pumpkin;  // else the santa hat
    std::optional<gamemode::GameEventKind::Type> event;
    bool drops;
  };
  using Type = gamemode::GameEventKind::Type;
  const Case cases[] = {
      {"pumpkin outside Halloween", true, {}, false},
      {"pumpkin at Christmas", true, Type::Christmas, false},
      {"pumpkin at Halloween", true, Type::Halloween, true},
      {"santa outside Christmas", false, Type::Halloween, false},
      {"santa at Christmas", false, Type::Christmas, true},
  };
  for (const Case& c : cases) {
    CandyWorld w;
    if (c.event) w.start_event(*c.event);
    w.wear(w.killer, c.pumpkin ? item::PumpkinHat : item::SantaHat);
    const ecs::Entity victim = w.victim_of(w.killer, {7.0f, 8.0f});
    w.world.maintain();
    const SpawnHatSettings settings{.spawn_chance = 1.0f, .spawn_count = 3};
    const random::Generator before = random::thread_generator();
    if (c.pumpkin) {
      PumpkinHatSystem(settings, w.database).run(w.world);
    } else {
      SantaHatSystem(settings, w.database).run(w.world);
    }
    const auto drops = w.drops();
    if (!c.drops) {
      EXPECT_TRUE(drops.empty()) << c.name;
      EXPECT_TRUE(random::thread_generator() == before) << c.name;
      EXPECT_EQ(w.emissions(), 0u) << c.name;
      continue;
    }
    ASSERT_EQ(drops.size(), 1u) << c.name;
    EXPECT_EQ(drops[0].stack.kind(), item::Candy) << c.name;
    EXPECT_EQ(drops[0].stack.count, 3u) << c.name;
    EXPECT_EQ(drops[0].entity, victim) << c.name;
    EXPECT_EQ(drops[0].position.x, 7.0f) << c.name;
    EXPECT_EQ(drops[0].position.y, 8.0f) << c.name;
    for (const float d : {drops[0].direction.x, drops[0].direction.y}) {
      EXPECT_GE(d, -0.5f) << c.name;
      EXPECT_LT(d, 0.5f) << c.name;
    }
    // Only the pumpkin hat's candy counts as emitted.
    EXPECT_EQ(w.emissions(), c.pumpkin ? 1u : 0u) << c.name;
  }
}

TEST(SeasonalHats, NoCandyRecordNoCandy) {
  CandyWorld w;
  w.database.records.clear();
  w.start_event(gamemode::GameEventKind::Type::Halloween);
  w.wear(w.killer, item::PumpkinHat);
  w.victim_of(w.killer);
  w.world.maintain();
  PumpkinHatSystem({.spawn_chance = 1.0f, .spawn_count = 3}, w.database).run(w.world);
  EXPECT_TRUE(w.drops().empty());
  EXPECT_EQ(w.emissions(), 0u);
}

}  // namespace
}  // namespace velmoran::modules::hats

// Farms and growing animals: the dead animals' places, the spawn pace with
// and without a capacity, the adults that take their young's place, and the
// settings of both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/argconfig/settings_reader.h"
#include "core/ecs/system.h"
#include "modules/farm/settings.h"
#include "modules/farm/systems/farm_spawner.h"
#include "modules/grow/settings.h"
#include "modules/grow/systems/growing.h"
#include "modules/spawner/spawning_fixtures.h"

namespace velmoran::modules::farm {
namespace {

using entities::EntityType;
using spawning_testing::FixtureKind;
using spawning_testing::make_fixture;

// Runs farms and growing animals together, one second a tick, and notes the ticks at which new
// pigs appear. A FarmWorld holds both systems over one world; they meet in the farm's instances
// list, where the farm enters what it spawned and the growing system puts the adult in the place
// of its young. Growing has to run before the farms in a tick, as FarmWorld's tick does, so that
// the farm finds the adult and not a dead young one. The settings tests fill the same components
// from JSON text and try the start-up checks.
FarmSpawnerComponent pig_farm(std::uint64_t count, double timeout, std::int32_t capacity = 0, double cooldown = 0.0) {
  FarmSpawnerComponent farm;
  farm.entity_types = {EntityType::HomePig};
  farm.count = count;
  farm.timeout = timeout;
  farm.capacity = capacity;
  farm.remaining = capacity;
  farm.cooldown = cooldown;
  farm.cooldown_timer = cooldown;
  return farm;
}

// The delta is 1.0, so timeouts and cooldowns given in seconds can be counted in ticks. Both
// systems build their animals with the same fixture function.
struct FarmWorld : spawning_testing::SpawnWorld {
  FarmSpawnerSystem farms{&make_fixture};
  grow::GrowingSystem growing{&make_fixture};
  int ticks = 0;

  FarmWorld() : SpawnWorld(1.0) {
    ecs::ensure_access<FarmSpawnerSystem>(world);
    ecs::ensure_access<grow::GrowingSystem>(world);
    kind(EntityType::HomePig);
  }
  ecs::Entity farm(FarmSpawnerComponent component, Vec2 at = {50.0f, 50.0f}) {
    const ecs::Entity e = placed(EntityType::Farm, at);
    world.insert(e, std::move(component));
    return e;
  }
  // One tick in the dispatcher's order: growing, then the farms.
  void tick() {
    // Counted from the world's creation and not reset, so spawn_ticks called later in a test still
    // returns absolute tick numbers, such as 46 after 36 earlier ticks.
    ++ticks;
    world.maintain();
    growing.run(world);
    farms.run(world);
    world.maintain();
  }
  const FarmSpawnerComponent& of(ecs::Entity farm) const { return *world.get<FarmSpawnerComponent>(farm); }
  // The ticks at which new pigs appeared, over `n` ticks.
  std::vector<int> spawn_ticks(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
      // Compares totals, so it sees a net gain: a pig that vanished in the same tick as another
      // one came would hide the arrival.
      const std::size_t before = all(EntityType::HomePig).size();
      tick();
      if (all(EntityType::HomePig).size() > before) out.push_back(ticks);
    }
    return out;
  }
};

TEST(Farm, ADeadAnimalKeepsItsPlaceFor6TicksAndTheNextComesATimeoutLater) {
  FarmWorld w;
  const ecs::Entity farm = w.farm(pig_farm(2, 10.0));
  // The first at once (the timer starts at 0), the second 10 s later.
  EXPECT_EQ(w.spawn_ticks(30), (std::vector<int>{1, 11}));
  // The timer was set back to 10 by the spawn at tick 11 and has not moved in the 19 ticks since.
  EXPECT_EQ(w.of(farm).timer, 10.0) << "the timer rests while the farm is full";
  const auto pigs = w.all(EntityType::HomePig);
  ASSERT_EQ(pigs.size(), 2u);
  // The farm stands at (50, 50) and its animals appear 0.5 lower in y. That spot, not the farm's
  // own, is also stored as their home.
  EXPECT_EQ(w.position(pigs[0]), (Vec2{50.0f, 49.5f}));
  EXPECT_EQ(w.world.get<InitialPositionComponent>(pigs[0])->position, (Vec2{50.0f, 49.5f}));

  // The pig is removed without telling the farm, which has to notice by itself that an entity in
  // its list is no longer alive.
  w.world.delete_entity(pigs[0]);
  // Found dead at tick 31; its place frees at tick 37, and the timer runs
  // from there: the next pig 10 ticks (10 s) into the free place.
  for (int tick = 31; tick <= 36; ++tick) {
    w.tick();
    // The dead pig's entry still fills one of the 2 places, so the farm counts as full and its
    // timer stands still.
    EXPECT_EQ(w.of(farm).instances.size(), 2u) << "tick " << tick;
  }
  // Ticks 37 to 46 are ten steps of 1 s and take the timer from 10 to 0.
  EXPECT_EQ(w.spawn_ticks(20), (std::vector<int>{46}));
  EXPECT_EQ(w.of(farm).instances.size(), 2u);
  // The count of ticks since the death is dropped along with the entry, so nothing is left over to
  // act on the new pig.
  EXPECT_TRUE(w.of(farm).dead_ticks.empty());
}

// The count of 100 is out of reach, so the capacity of 3 alone sets the rounds. After the spawn at
// tick 21, 60 ticks of cooldown and 10 of the timer lead to 21 + 60 + 10 = 91, and 111 leads to
// 181 in the same way.
TEST(Farm, ACapacitySpentCoolsTheFarmDownBeforeTheNextRound) {
  FarmWorld w;
  w.farm(pig_farm(100, 10.0, 3, 60.0));
  // Three at the timeout's pace; then the cooldown runs down over 60 ticks
  // and the timer, left at 10 during it, runs again.
  EXPECT_EQ(w.spawn_ticks(190), (std::vector<int>{1, 11, 21, 91, 101, 111, 181}));
}

// A capacity of 0 means no capacity at all, not a spent one. The cooldown of 60 is set on purpose
// to show that it then has no effect.
TEST(Farm, WithoutACapacityThePaceNeverRests) {
  FarmWorld w;
  w.farm(pig_farm(100, 10.0, 0, 60.0));
  EXPECT_EQ(w.spawn_ticks(45), (std::vector<int>{1, 11, 21, 31, 41}));
}

TEST(Farm, TheFarmsParentBecomesTheAnimalsAndKindsAreDrawnFromItsList) {
  FarmWorld w;
  w.kind(EntityType::HomeChicken);
  // With a timeout of 1 s a spawn falls in each tick, and 40 ticks stay below the count of 50,
  // hence exactly 40 animals in the end.
  FarmSpawnerComponent component = pig_farm(50, 1.0);
  component.entity_types = {EntityType::HomePig, EntityType::HomeChicken};
  const ecs::Entity farm = w.farm(component);
  const ecs::Entity owner = w.world.create_entity();
  hierarchy::ChildComponent link;
  link.parent = owner;
  link.parent_id.set(77);
  w.world.insert(farm, link);
  for (int tick = 0; tick < 40; ++tick) w.tick();
  const auto pigs = w.all(EntityType::HomePig);
  const auto chickens = w.all(EntityType::HomeChicken);
  EXPECT_FALSE(pigs.empty());
  EXPECT_FALSE(chickens.empty());
  EXPECT_EQ(pigs.size() + chickens.size(), 40u);
  // The animal is linked to the farm's own parent, not to the farm, and both the entity and its id
  // 77 are carried over.
  EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(chickens[0])->parent, owner);
  EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(chickens[0])->parent_id.value, 77u);
}

TEST(Farm, AFarmWithoutKindsBreedsPigsAndOneWithoutSettingsNothing) {
  FarmWorld w;
  w.kind(EntityType::Pig);
  FarmSpawnerComponent component = pig_farm(1, 1.0);
  component.entity_types.clear();
  w.farm(component);
  // Left at its defaults, this farm must stay empty. If it bred too, the fallback kind would make
  // it a second Pig and the count below would be 2.
  w.farm(FarmSpawnerComponent{}, {20.0f, 20.0f});
  for (int tick = 0; tick < 5; ++tick) w.tick();
  EXPECT_EQ(w.all(EntityType::Pig).size(), 1u);
  EXPECT_TRUE(w.all(EntityType::HomePig).empty());
}

TEST(Growing, TheAdultTakesTheYoungOnesPlaceRotationAndFarmSlot) {
  FarmWorld w;
  grow::GrowingComponent young_pig;
  young_pig.timer = 2.5;
  young_pig.entity_type = EntityType::HomePig;
  // The growing component is part of the fixture, so a small pig made by the farm arrives with its
  // own 2.5 s to grow.
  w.kind(EntityType::HomePigSmall, FixtureKind{.growing = young_pig});
  FarmSpawnerComponent component = pig_farm(1, 1.0);
  component.entity_types = {EntityType::HomePigSmall};
  const ecs::Entity farm = w.farm(component);

  // The farm places the young one after growing has run, so its time starts with the next tick:
  // 2.5 goes to 1.5, 0.5 and then -0.5 at tick 4.
  w.tick();
  const auto young = w.all(EntityType::HomePigSmall);
  ASSERT_EQ(young.size(), 1u);
  w.world.get_mut<TransformComponent>(young[0])->rotation.set(1.25f);
  // Moved away from the spawn spot at (50, 49.5), so that the checks below can tell the young
  // one's last place from the farm's.
  w.world.get_mut<TransformComponent>(young[0])->position.set({40.0f, 45.0f});
  w.tick();
  w.tick();
  EXPECT_EQ(w.all(EntityType::HomePigSmall).size(), 1u);
  w.tick();  // 2.5 s have passed
  EXPECT_TRUE(w.all(EntityType::HomePigSmall).empty());
  const auto adults = w.all(EntityType::HomePig);
  ASSERT_EQ(adults.size(), 1u);
  const auto& transform = *w.world.get<TransformComponent>(adults[0]);
  EXPECT_EQ(transform.position.value, (Vec2{40.0f, 45.0f}));
  EXPECT_EQ(transform.rotation.value, 1.25f);
  // The rotation must also be marked as changed; a correct value alone is not enough for this
  // test.
  EXPECT_TRUE(transform.rotation.dirty);
  EXPECT_EQ(w.world.get<InitialPositionComponent>(adults[0])->position, (Vec2{40.0f, 45.0f}));
  // The adult takes over the slot in the tick of the change. Had the farm seen a dead entry
  // instead, it would wait and then breed another young one.
  EXPECT_EQ(w.of(farm).instances, (std::vector<ecs::Entity>{adults[0]}));

  // The adult fills the farm: no new young while it lives.
  for (int tick = 0; tick < 10; ++tick) w.tick();
  EXPECT_TRUE(w.all(EntityType::HomePigSmall).empty());
  EXPECT_TRUE(w.of(farm).dead_ticks.empty());
}

TEST(Growing, AYoungAnimalWithoutTimeGrowsAtOnce) {
  FarmWorld w;
  const ecs::Entity young = w.placed(EntityType::HomePigSmall, {10.0f, 10.0f});
  // This young one belongs to no farm, so growing must also work without a slot to hand over.
  w.world.insert(young, grow::GrowingComponent{0.0, EntityType::HomePig});
  w.tick();
  EXPECT_FALSE(w.world.is_alive(young));
  EXPECT_EQ(w.all(EntityType::HomePig).size(), 1u);
}

// ---- settings

Config config_of(const std::string& json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config.has_value()) << config.error();
  return *config;
}

// The capacity also fills remaining and the cooldown also fills its timer, so a farm starts with a
// full round. The timer stays at 0, unlike the event spawner's, which starts at its period.
TEST(FarmSettings, ReadKeysFillTheFarmAndUnknownKindsStopTheStartUp) {
  FarmSpawnerComponent farm;
  read_spawner_settings(farm, "entities.farm",
                        config_of(R"({"entities": {"farm": {"spawner": {"entity_types": ["HomePigSmall", "pig"],
                            "count": 4, "timeout": 30, "capacity": 2, "cooldown": 90}}}})"));
  EXPECT_EQ(farm.entity_types, (std::vector<EntityType>{EntityType::HomePigSmall, EntityType::Pig}));
  EXPECT_EQ(farm.count, 4u);
  EXPECT_EQ(farm.timeout, 30.0);
  EXPECT_EQ(farm.timer, 0.0) << "the first animal comes at once";
  EXPECT_EQ(farm.capacity, 2);
  EXPECT_EQ(farm.remaining, 2);
  EXPECT_EQ(farm.cooldown, 90.0);
  EXPECT_EQ(farm.cooldown_timer, 90.0);

  grow::GrowingComponent young;
  grow::read_spawner_config(young, "entities.homepigsmall",
                            config_of(R"({"entities": {"homepigsmall": {"spawner": {"entity_type": "HOMEPIG",
                                "timeout": 120}}}})"));
  EXPECT_EQ(young.entity_type, EntityType::HomePig);
  EXPECT_EQ(young.timer, 120.0);

  struct Case {
    const char* json;
    // The settings path that the fault has to mention, or nothing where the settings must pass.
    std::optional<std::string> names;
  };
  // Unknown names are faults, but entries that are not names and a count that is not a number are
  // let through. The player's section is not checked at all, as the player is neither a farm nor a
  // growing animal.
  const Case cases[] = {
      {R"({"entities": {"chickenfarm": {"spawner": {"entity_types": ["homechicken", "griffin"]}}}})",
       "entities.chickenfarm.spawner.entity_types"},
      {R"({"entities": {"homechickensmall": {"spawner": {"entity_type": "griffin"}}}})",
       "entities.homechickensmall.spawner.entity_type"},
      {R"({"entities": {"spidercocoon": {"spawner": {"entity_types": [1, 2], "count": "many"}}}})", std::nullopt},
      {R"({"entities": {"player": {"spawner": {"entity_types": ["griffin"]}}}})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Config config = config_of(c.json);
    auto fault = check_farm_settings(config);
    // The second check runs only if the first found nothing, so a case may be caught by either of
    // them.
    if (!fault) fault = grow::check_growing_settings(config);
    // Ends the test if just one of the two is set; the dereference of names below relies on that.
    ASSERT_EQ(fault.has_value(), c.names.has_value()) << fault.value_or("");
    if (fault) {
      EXPECT_NE(fault->find(*c.names), std::string::npos) << *fault;
    }
  }
}

}  // namespace
}  // namespace velmoran::modules::farm

// The dark sword: shadows raised by kills at night, for a killer on foot
// with fewer than three.
#include "modules/weapons/systems/darksword.h"

#include <gtest/gtest.h>

#include "modules/hats/hat_world.h"

namespace velmoran::modules::weapons {
namespace {

using damage::testing::HatWorld;
using damage::testing::recorded_spawns;
using entities::EntityType;
namespace item = inventory::item;

struct DarkSwordWorld : HatWorld {
  DarkSwordSystem system{&damage::testing::record_owned_unit_spawn};
  ecs::Entity killer;
  DarkSwordWorld() {
    prepare<DarkSwordSystem>();
    killer = receiver();
    world.insert(killer, hierarchy::ParentComponent{});
    world.insert(killer, character::CharacterComponent{});
    hold(killer, item::DarkSword);
    set_hour(22.0f);
    recorded_spawns().clear();
    random::seed_thread_generator(5);
  }
  void set_hour(float hour) {
    auto& day = world.fetch_mut<environment::DayTime>();
    day.night_start = 20.0f;
    day.night_end = 6.0f;
    day.hour = hour;
  }
  void run() {
    world.maintain();
    system.run(world);
  }
};

TEST(DarkSword, KillsAtNightByAWielderOnFootRaiseAShadow) {
  struct Case {
    const char* name;
    float hour;
    bool seated = false;
    inventory::ItemType held = item::DarkSword;
    int shadows = 0;
    bool spawns;
  };
  const Case cases[] = {
      {"night, after its start", 22.0f, false, item::DarkSword, 0, true},
      {"night, before its end", 6.0f, false, item::DarkSword, 0, true},
      {"day", 12.0f, false, item::DarkSword, 0, false},
      {"in a vehicle", 22.0f, true, item::DarkSword, 0, false},
      {"another weapon", 22.0f, false, item::Sword, 0, false},
      {"two shadows: a third", 22.0f, false, item::DarkSword, 2, true},
      {"three shadows: no fourth", 22.0f, false, item::DarkSword, 3, false},
  };
  for (const Case& c : cases) {
    DarkSwordWorld w;
    w.set_hour(c.hour);
    if (c.seated) w.world.get_mut<character::CharacterComponent>(w.killer)->state = character::TransportState{};
    w.hold(w.killer, c.held);
    for (int i = 0; i < c.shadows; ++i) {
      w.unit_of(w.killer, i % 2 == 0 ? EntityType::Shadow1Unit : EntityType::Shadow2Unit);
    }
    w.victim_of(w.killer, {9.0f, -1.0f});
    w.run();
    ASSERT_EQ(recorded_spawns().size(), c.spawns ? 1u : 0u) << c.name;
    if (!c.spawns) continue;
    EXPECT_EQ(recorded_spawns()[0].position, (Vec2{9.0f, -1.0f})) << c.name;
    EXPECT_EQ(recorded_spawns()[0].owner, w.killer) << c.name;
    EXPECT_EQ(recorded_spawns()[0].owner_id, w.id(w.killer)) << c.name;
  }
}

TEST(DarkSword, ShadowLevelIsHalfTheKillersAtLeastOne) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> killer_level, shadow_level;
  };
  const Case cases[] = {{"level 1", 1, 1}, {"no experience", {}, {}}, {"level 7", 7, 3}, {"level 2", 2, 1}};
  for (const Case& c : cases) {
    DarkSwordWorld w;
    if (c.killer_level) w.set_level(w.killer, *c.killer_level);
    w.victim_of(w.killer);
    w.run();
    ASSERT_EQ(recorded_spawns().size(), 1u) << c.name;
    EXPECT_EQ(recorded_spawns()[0].level, c.shadow_level) << c.name;
  }
}

TEST(DarkSword, TheTopBitOfOneDrawPicksTheKindAndShadowsOfOneTickAreNotCounted) {
  DarkSwordWorld w;
  w.unit_of(w.killer, EntityType::Shadow2Unit);
  w.unit_of(w.killer, EntityType::Shadow1Unit);
  for (int i = 0; i < 3; ++i) w.victim_of(w.killer);
  w.world.maintain();
  random::Generator copy = random::thread_generator();
  std::vector<EntityType> expected;
  for (int i = 0; i < 3; ++i) expected.push_back((copy() >> 31) != 0 ? EntityType::Shadow1Unit : EntityType::Shadow2Unit);
  w.system.run(w.world);
  std::vector<EntityType> kinds;
  for (const auto& spawn : recorded_spawns()) kinds.push_back(spawn.kind);
  EXPECT_EQ(kinds, expected);
  EXPECT_TRUE(random::thread_generator() == copy);
}

TEST(DarkSword, AKillerWithoutIdOrParentRecordRaisesNothing) {
  DarkSwordWorld w;
  w.world.remove<id::IdComponent>(w.killer);
  w.victim_of(w.killer);
  w.run();
  EXPECT_TRUE(recorded_spawns().empty());

  DarkSwordWorld v;
  v.world.remove<hierarchy::ParentComponent>(v.killer);
  v.victim_of(v.killer);
  v.run();
  EXPECT_TRUE(recorded_spawns().empty());
}

}  // namespace
}  // namespace velmoran::modules::weapons

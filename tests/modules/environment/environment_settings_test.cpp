// The environment readers: which key fills which field, the keys read twice
// into a countdown and its period, and what a bad value leaves.
#include <gtest/gtest.h>

#include <string>

#include "core/argconfig/config.h"
#include "modules/environment/components.h"
#include "modules/environment/settings.h"
#include "support/entity_settings.h"

namespace velmoran {
namespace {

using namespace modules::environment;

// Runs one reader over a section of the made-up entity "thing" and returns the filled component.
// Callers name Component because it cannot be deduced from the default argument; a preset shows
// what the reader leaves alone.
template <class Component, class Reader>
Component read(Reader reader, const std::string& section, Component preset = {}) {
  return testing::read_section(reader, "thing", section, std::move(preset));
}

TEST(RecoverSettings, PresetsAndKeys) {
  // An empty section leaves the component's own defaults, which are also the values the bad
  // settings below must fall back to.
  const RecoverComponent preset = read<RecoverComponent>(read_recover_component, R"({})");
  EXPECT_EQ(preset.timeout, 10.0);
  EXPECT_EQ(preset.hit_penalty, 1.0);
  EXPECT_EQ(preset.migrate_distance, 10.0f);
  EXPECT_FALSE(preset.force);

  const RecoverComponent read_all = read<RecoverComponent>(
      read_recover_component,
      R"({"recover": {"timeout": 0.1, "hit_penalty": 2.5, "migrate_distance": 0.1, "force": true}})");
  EXPECT_EQ(read_all.timeout, 0.1);  // kept as a 64-bit float
  EXPECT_EQ(read_all.hit_penalty, 2.5);
  EXPECT_EQ(read_all.migrate_distance, 0.1f);  // rounded to a 32-bit float
  EXPECT_TRUE(read_all.force);

  // Each key is judged by itself: one that cannot be used keeps its default and does not stop the
  // others from being read.
  const RecoverComponent bad = read<RecoverComponent>(
      read_recover_component, R"({"recover": {"timeout": "soon", "hit_penalty": [1], "force": "maybe"}})");
  EXPECT_EQ(bad.timeout, 10.0);
  EXPECT_EQ(bad.hit_penalty, 1.0);
  EXPECT_FALSE(bad.force);
}

// The countdown starts at the full period, so a new entity waits once before it first acts. One
// section serves all four readers, each of which takes only its own part; the vacuum's key is
// search_timeout, not timeout.
TEST(CountdownSettings, OneKeyFillsTheCountdownAndItsPeriod) {
  struct Case {
    const char* section;
    double expected;  // countdown and period
  };
  const Case cases[] = {
      {R"({})", 0.0},
      {R"({"day_damage": {"timeout": 30}, "light_damage": {"timeout": 30}, "vacuum": {"search_timeout": 30},
          "tower": {"timeout": 30}})",
       30.0},
      {R"({"day_damage": {"timeout": 1.5}, "light_damage": {"timeout": 1.5}, "vacuum": {"search_timeout": 1.5},
          "tower": {"timeout": 1.5}})",
       1.5},
      {R"({"day_damage": {"timeout": "x"}, "light_damage": {"timeout": []}, "vacuum": {"search_timeout": {}},
          "tower": {"timeout": "later"}})",
       0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const auto day = read<DayDamageComponent>(read_day_damage_component, c.section);
    EXPECT_EQ(day.timeout, c.expected);
    // Countdown and period are checked separately, since a reader that filled only the period
    // would leave the countdown at 0.
    EXPECT_EQ(day.time_left, c.expected);
    const auto light = read<LightDamageComponent>(read_light_damage_component, c.section);
    EXPECT_EQ(light.timer, c.expected);
    EXPECT_EQ(light.timeout, c.expected);
    const auto vacuum = read<VacuumComponent>(read_vacuum_component, c.section);
    EXPECT_EQ(vacuum.search_timeout, c.expected);
    EXPECT_EQ(vacuum.time_left, c.expected);
    const auto tower = read<FireTowerComponent>(read_fire_tower_component, c.section);
    EXPECT_EQ(tower.timer, c.expected);
    EXPECT_EQ(tower.timeout, c.expected);
  }
}

// All the parts share one section, so a reader that looked under another part's name would pick up
// a wrong number. Most values are halves, quarters or whole numbers, which floats hold exactly.
TEST(EnvironmentSettings, FloatKeysFillTheirFields) {
  const std::string section = R"({
      "day_damage": {"damage": 0.25},
      "light_damage": {"damage": 12},
      "temperature": {"affect_distance": 4.5},
      "vacuum": {"radius": 6, "max_speed": 7, "start_speed": 1.5, "collect_radius": 0.5},
      "boostpad": {"speed": 5},
      "tower": {"rotation_speed": 3.25, "distance": 9},
      "monument": {"link_radius": 20}})";
  EXPECT_EQ(read<DayDamageComponent>(read_day_damage_component, section).damage, 0.25f);
  EXPECT_EQ(read<LightDamageComponent>(read_light_damage_component, section).damage, 12.0f);
  // The heat settings live under "temperature", not under a name like the component's.
  EXPECT_EQ(read<HeatComponent>(read_heat_component, section).affect_distance, 4.5f);
  const auto vacuum = read<VacuumComponent>(read_vacuum_component, section);
  EXPECT_EQ(vacuum.radius, 6.0f);
  EXPECT_EQ(vacuum.max_speed, 7.0f);
  EXPECT_EQ(vacuum.start_speed, 1.5f);
  EXPECT_EQ(vacuum.collect_radius, 0.5f);
  EXPECT_TRUE(vacuum.pulled.empty());
  // The angle comes in through the preset and must come out unchanged, while the speed is
  // replaced.
  const auto pad = read<BoostPadComponent>(read_boostpad_component, section, BoostPadComponent{{}, 0.0f, 1.5707964f});
  EXPECT_EQ(pad.speed, 5.0f);
  EXPECT_EQ(pad.angle, 1.5707964f);  // the builder's, no setting
  const auto tower = read<FireTowerComponent>(read_fire_tower_component, section);
  EXPECT_EQ(tower.rotation_speed, 3.25f);
  EXPECT_EQ(tower.distance, 9.0f);
  // The angle counts as set but not as changed once the settings are read.
  EXPECT_TRUE(tower.current_angle.is_setted);
  EXPECT_FALSE(tower.current_angle.dirty);
  EXPECT_EQ(read<MonumentComponent>(read_monument_component, section).link_radius, 20.0f);
}

// The usable "heat" part is a decoy: the reader must ignore it and keep 2.0, a preset that differs
// from both 0 and the decoy's 3.
TEST(EnvironmentSettings, UnusableFloatsKeepThePresets) {
  const std::string section = R"({
      "temperature": {"affect_distance": "near"},
      "boostpad": {"speed": [5]},
      "monument": {"link_radius": {"value": 3}},
      "tower": {"distance": true},
      "heat": {"affect_distance": 3}})";
  EXPECT_EQ(read<HeatComponent>(read_heat_component, section, HeatComponent{2.0f}).affect_distance, 2.0f);
  EXPECT_EQ(read<BoostPadComponent>(read_boostpad_component, section).speed, 0.0f);
  EXPECT_EQ(read<MonumentComponent>(read_monument_component, section).link_radius, 0.0f);
}

// The third row holds the exact ends of the signed 32-bit range, and both are taken. Beyond them
// the value is refused, neither clamped nor wrapped: 3000000000 gives 0, not 2147483647 or
// -1294967296.
TEST(ElectricalSettings, PowerMustFitSigned32Bits) {
  struct Case {
    const char* section;
    std::int32_t produce;
    std::int32_t consume;
  };
  const Case cases[] = {
      {R"({})", 0, 0},
      {R"({"electrical": {"produce_power": 5, "consume_power": 3}})", 5, 3},
      {R"({"electrical": {"produce_power": -2147483648, "consume_power": 2147483647}})", -2147483648, 2147483647},
      {R"({"electrical": {"produce_power": 3000000000, "consume_power": -3000000000}})", 0, 0},
      {R"({"electrical": {"produce_power": "many", "consume_power": [1]}})", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const auto electrical = read<ElectricalComponent>(read_electrical_component, c.section);
    EXPECT_EQ(electrical.produce_power, c.produce);
    EXPECT_EQ(electrical.consume_power, c.consume);
    // A new part starts enabled, unpowered and waiting for the electricity step.
    EXPECT_TRUE(electrical.enabled.value);
    EXPECT_FALSE(electrical.energized.value);
    EXPECT_FALSE(electrical.overload.value);
    EXPECT_TRUE(electrical.state_changed);
  }
}

// Sword is what remains when no item is recognised. Names ignore case, but "logs" is no item and a
// number is not taken as an item type. For the total, -1 must give 0 and not wrap to 4294967295,
// the largest value that is accepted.
TEST(GatheringSettings, ItemByNameAndAnUnsigned32BitTotal) {
  namespace item = modules::inventory::item;
  struct Case {
    const char* section;
    modules::inventory::ItemType item_type;
    std::uint32_t base_total;
  };
  const Case cases[] = {
      {R"({})", item::Sword, 0},
      {R"({"gathering": {"item_type": "log", "base_total": 40}})", item::Log, 40},
      {R"({"gathering": {"item_type": "LOG"}})", item::Log, 0},
      {R"({"gathering": {"item_type": "logs"}})", item::Sword, 0},
      {R"({"gathering": {"item_type": 2}})", item::Sword, 0},
      {R"({"gathering": {"base_total": 4294967295}})", item::Sword, 4294967295u},
      {R"({"gathering": {"base_total": 4294967296}})", item::Sword, 0},
      {R"({"gathering": {"base_total": -1}})", item::Sword, 0},
      {R"({"gathering": {"base_total": "plenty"}})", item::Sword, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const auto gathering = read<GatheringComponent>(read_gathering_component, c.section);
    EXPECT_EQ(gathering.item_type, c.item_type);
    EXPECT_EQ(gathering.base_total, c.base_total);
    // No setting fills the remainder; it starts at 0 whatever the section holds.
    EXPECT_EQ(gathering.remainder, 0.0f);
  }
}

// Here the number sits directly under "lifetime", unlike the other readers' keys, which are nested
// in a part of their own. An object in its place is refused, even with a number inside.
TEST(LifetimeSettings, Seconds) {
  struct Case {
    const char* section;
    double expected;
  };
  const Case cases[] = {
      {R"({})", 0.0},
      {R"({"lifetime": 60})", 60.0},
      {R"({"lifetime": 0.1})", 0.1},
      {R"({"lifetime": "forever"})", 0.0},
      {R"({"lifetime": {"seconds": 60}})", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(read<LifetimeComponent>(read_lifetime_component, c.section).lifetime, c.expected);
  }
}

}  // namespace
}  // namespace velmoran

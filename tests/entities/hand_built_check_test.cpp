// The start-up check of the hand-built kinds (the player, vehicles and their
// seats, slot machines, monument, place): each kind's own settings reads,
// where a value of the wrong type stops start-up, and for a kind with health
// a section without its start value stops too.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "core/argconfig/config_loader.h"
#include "core/argconfig/settings_reader.h"
#include "entities/factory.h"
#include "entities/player.h"
#include "entities/settings_check.h"

namespace velmoran::entities {
namespace hand_built_check_test_cases {

Config entities_of(const std::string& sections) {
  auto config = Config::from_json_text(R"({"entities": )" + sections + "}");
  EXPECT_TRUE(config.has_value()) << sections;
  return config ? std::move(config).value() : Config{};
}

Config root_of(const std::string& section) {
  auto config = Config::from_json_text(R"({"root": )" + section + "}");
  EXPECT_TRUE(config.has_value()) << section;
  return config ? std::move(config).value() : Config{};
}

// The key a SettingsError of `f` names, or "" when it throws none.
template <class F>
std::string refused_key(F&& f) {
  try {
    f();
  } catch (const settings::SettingsError& e) {
    return e.key();
  }
  return "";
}

// The sections the cases below break one key of.
const std::string kHealth = R"("health": {"start_health": 100})";

TEST(HandBuiltSettingsCheck, ABrokenSectionStopsStartUpNamingTheKey) {
  struct Case {
    std::string sections;
    const char* key;
  };
  const Case cases[] = {
      // The player without a usable start value would die and respawn in a loop.
      {R"({"player": {"speed": {"speed": 6}}})", "entities.player.health.start_health"},
      {R"({"player": {"health": {"start_health": "abc"}}})", "entities.player.health.start_health"},
      {R"({"player": {"health": {"start_health": [1]}}})", "entities.player.health.start_health"},
      {R"({"player": {)" + kHealth + R"(, "speed": {"speed": "fast"}}})", "entities.player.speed.speed"},
      // The player's other readers: flags, tag lists, formulas.
      {R"({"player": {)" + kHealth + R"(, "physics": {"fixed_angle": "yes please"}}})",
       "entities.player.physics.fixed_angle"},
      {R"({"player": {)" + kHealth + R"(, "tags": "characters"}})", "entities.player.tags"},
      {R"({"player": {)" + kHealth + R"(, "exp": {"formula": {"health": "level +"}}}})",
       "entities.player.exp.formula.health"},
      // Vehicles, and the seat sections their seats are made from.
      {R"({"car": {"speed": {"speed": 9}}})", "entities.car.health.start_health"},
      {R"({"car": {)" + kHealth + R"(, "seats": 4}})", "entities.car.seats"},
      {R"({"sleigh": {)" + kHealth + R"(, "push_on_mount": {"impulse": "hard"}}})",
       "entities.sleigh.push_on_mount.impulse"},
      {R"({"car": {)" + kHealth + R"(}, "transport_seat_locked": {"seat_mode": 1}})",
       "entities.transport_seat_locked.seat_mode"},
      // The fixed objects.
      {R"({"premiumslotmachine": {"casino": {"is_premium": true}}})",
       "entities.premiumslotmachine.health.start_health"},
      {R"({"slotmachine": {)" + kHealth + R"(, "casino": {"is_premium": "maybe"}}})",
       "entities.slotmachine.casino.is_premium"},
      {R"({"monument": {"replication": {"mode": 3}}})", "entities.monument.replication.mode"},
      {R"({"place": {"place": {"name": 5}}})", "entities.place.place.name"},
  };
  for (const Case& c : cases) {
    const auto error = check_entity_settings(entities_of(c.sections));
    ASSERT_TRUE(error) << c.sections;
    EXPECT_NE(error->find(c.key), std::string::npos) << *error;
  }

  // The message shows what was found and where.
  const auto fast = check_entity_settings(entities_of(R"({"player": {)" + kHealth + R"(, "speed": {"speed": "fast"}}})"));
  ASSERT_TRUE(fast);
  EXPECT_NE(fast->find(R"(string "fast" in test is not a number)"), std::string::npos) << *fast;
  const auto missing = check_entity_settings(entities_of(R"({"player": {}})"));
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->find("missing: every Player would die on its first tick"), std::string::npos) << *missing;
}

TEST(HandBuiltSettingsCheck, PlayableSettingsPass) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  EXPECT_EQ(check_entity_settings(*bundled), std::nullopt);

  // Texts from the environment convert as they are read.
  auto from_environment = load_configuration_from("../settings", std::nullopt, std::nullopt,
                                                  {{"VELMORAN__ENTITIES__PLAYER__SPEED__SPEED", "7"},
                                                   {"VELMORAN__ENTITIES__CAR__HEALTH__START_HEALTH", "350"}});
  ASSERT_TRUE(from_environment) << from_environment.error();
  EXPECT_EQ(check_entity_settings(*from_environment), std::nullopt);

  // Only the keys a kind reads are checked: the spectator reads none, the
  // monument no speed.
  EXPECT_EQ(check_entity_settings(entities_of(R"({"spectator": {"speed": {"speed": "fast"}},
                                                  "monument": {"speed": {"speed": "fast"}}})")),
            std::nullopt);
}

// A map object's settings are its kind's section with the object's
// overrides: a value of the wrong type stops the map load, but a world
// without settings still builds the kind from its presets.
TEST(HandBuiltSettingsCheck, AMapObjectIsReadStrictlyWithoutNeedingASection) {
  EXPECT_TRUE(check_prefab_settings(EntityType::Car, "root", root_of("{}")));
  EXPECT_EQ(refused_key([] {
              check_prefab_settings(EntityType::Car, "root", root_of(R"({"speed": {"speed": "fast"}})"));
            }),
            "root.speed.speed");
  EXPECT_FALSE(check_prefab_settings(EntityType::Spectator, "root", root_of(R"({"speed": {"speed": "fast"}})")));

  // Outside the check a value of the wrong type keeps the builder's value.
  const Config fast = entities_of(R"({"player": {)" + kHealth + R"(, "speed": {"speed": "fast"}}})");
  EXPECT_EQ(refused_key([&] { (void)build_player("entities.player", fast); }), "");
  EXPECT_FALSE(settings::StrictReads::active());
}

// A kind with health whose section is missing altogether is warned of.
TEST(HandBuiltSettingsCheck, AKindWithHealthButNoSectionIsWarnedOf) {
  const auto warnings = entity_settings_warnings(entities_of(R"({"item": {"lifetime": 300},
                                                                 "car": {"health": {"start_health": 400}}})"));
  const auto warned = [&](const std::string& key) {
    return std::any_of(warnings.begin(), warnings.end(),
                       [&](const std::string& w) { return w.find(key) != std::string::npos; });
  };
  EXPECT_TRUE(warned("entities.player.health.start_health"));
  EXPECT_TRUE(warned("entities.slotmachine.health.start_health"));
  EXPECT_FALSE(warned("entities.car.health.start_health"));
  EXPECT_FALSE(warned("entities.monument.")) << "the monument has no health";
}

}  // namespace hand_built_check_test_cases
}  // namespace velmoran::entities

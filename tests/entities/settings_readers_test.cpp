// The shared reading rule of entity settings and the readers of the
// components most kinds carry, driven by small configuration tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/argconfig/settings_reader.h"
#include "entities/settings_check.h"
#include "modules/dropset/settings.h"
#include "modules/network/components.h"
#include "modules/physics/settings.h"
#include "modules/replication/settings.h"
#include "modules/tags/settings.h"

namespace velmoran {
namespace {

using modules::dropset::DropSetComponent;
using modules::physics::CollisionGroupKind;
using modules::physics::PhysicsComponent;
using modules::replication::ReplicationControllerComponent;
using modules::replication::ReplicationMode;
using modules::tags::Tag;
using modules::tags::TagsComponent;

// A parse failure is recorded together with the offending text, but the test runs on with an empty
// Config, so an absent result is never dereferenced.
Config config(const std::string& json) {
  auto c = Config::from_json_text(json);
  EXPECT_TRUE(c.has_value()) << json;
  return c ? *c : Config{};
}

// The key a SettingsError names, or "" when the call does not throw one.
template <class F>
std::string settings_error_key(F&& f) {
  // SettingsError is the one exception type caught here. Anything else passes through and fails
  // the calling test instead of being mistaken for a missing key.
  try {
    f();
  } catch (const settings::SettingsError& e) {
    return e.key();
  }
  return "";
}

TEST(SettingsReadRule, Int32KeepsThePresetOutsideItsRangeAndForOtherTypes) {
  // The numbers sit at the edges of a signed 32-bit integer: 2147483647 is its maximum and is
  // accepted, while -2147483649 is one below its minimum and is refused. The text "12" converts to
  // a number, but "many" does not.
  const Config c = config(R"({"k": {"big": 3000000000, "low": -2147483649, "max": 2147483647,
      "text": "12", "word": "many", "list": [1], "table": {"a": 1}, "flag": true}})");
  struct Case {
    const char* key;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"k.big", 7},  {"k.low", 7},  {"k.max", 2147483647}, {"k.text", 12},   {"k.word", 7},
      {"k.list", 7}, {"k.table", 7}, {"k.missing", 7},     {"missing.k", 7},
  };
  for (const Case& k : cases) {
    // The preset is set again for every row. An expected 7 therefore means this read left the
    // target alone, not that an earlier row's value survived.
    std::int32_t value = 7;
    settings::read_value(c, k.key, value);
    EXPECT_EQ(value, k.expected) << k.key;
  }
}

// The start-up check of the hand-built kinds reads this way.
TEST(SettingsReadRule, StrictReadingRefusesWhatDoesNotConvertWhileItLasts) {
  const Config c = config(R"({"k": {"word": "many", "text": "12", "list": [1], "big": 5000000000}})");
  float number = 7;
  {
    // Strictness is tied to the lifetime of this object, so the inner braces decide which reads
    // may throw.
    const settings::StrictReads strict;
    settings::read_value(c, "k.text", number);
    // Text that holds a number still converts under the strict rule; strictness changes what
    // happens on failure, not which values are accepted.
    EXPECT_EQ(number, 12.0f);
    settings::read_value(c, "k.missing", number);  // a missing key stays silent
    EXPECT_EQ(settings_error_key([&] { settings::read_value(c, "k.word", number); }), "k.word");
    EXPECT_EQ(settings_error_key([&] {
                bool flag = false;
                settings::read_value(c, "k.list", flag);
              }),
              "k.list");
    EXPECT_EQ(settings_error_key([&] {
                std::uint32_t count = 0;
                // 5000000000 is above 4294967295, the largest unsigned 32-bit value, so a number
                // of the right kind is refused for its range alone.
                settings::read_value(c, "k.big", count);
              }),
              "k.big");
    // The failed read of "many" must not have touched its target: the 12 taken from k.text is
    // still there after the throw.
    EXPECT_EQ(number, 12.0f);
  }
  // After the scope, even one left by a throw, the rule is the silent one again.
  EXPECT_EQ(settings_error_key([&] {
              // The guard is created inside the callable, so the exception destroys it during
              // stack unwinding, before the helper's catch block runs. If strictness were switched
              // off by a plain call after the read, the throw would skip it and the strict rule
              // would stay on for later reads.
              const settings::StrictReads strict;
              settings::read_value(c, "k.word", number);
            }),
            "k.word");
  EXPECT_FALSE(settings::StrictReads::active());
  // The same key that threw a moment ago is now read silently, so the helper returns "" and number
  // keeps its 12.
  EXPECT_EQ(settings_error_key([&] { settings::read_value(c, "k.word", number); }), "");
  EXPECT_EQ(number, 12.0f);
}

TEST(SettingsReadRule, ListsAreTakenWholeOrNotAtAll) {
  const Config c = config(R"({"k": {"five": [5, 4, 3, 2, 1], "table_inside": [1, {"a": 2}],
      "too_big": [1, 3000000000], "single": 3, "texts": ["a", "B"], "mixed": ["a", 1]}})");
  // Element order is part of the result; the values descend so that a sorted list would not match.
  EXPECT_EQ(*settings::get_i32_list(c, "k.five"), (std::vector<std::int32_t>{5, 4, 3, 2, 1}));
  EXPECT_FALSE(settings::get_i32_list(c, "k.table_inside"));
  // The 1 would fit, but 3000000000 does not, and one bad element discards the whole list rather
  // than shortening it to [1].
  EXPECT_FALSE(settings::get_i32_list(c, "k.too_big"));
  // A lone number is not promoted to a list of one element.
  EXPECT_FALSE(settings::get_i32_list(c, "k.single"));
  EXPECT_FALSE(settings::get_i32_list(c, "k.missing"));
  EXPECT_EQ(*settings::get_string_list(c, "k.texts"), (std::vector<std::string>{"a", "B"}));
  // The number 1 is not turned into the text "1" here, so the mixed list is refused as a whole.
  EXPECT_FALSE(settings::get_string_list(c, "k.mixed"));
}

TEST(PhysicsSettingsReader, MaterialIsRebuiltAndOtherFieldsKeepTheirPresets) {
  const Config c = config(R"({"entities": {
    "bare": {"health": 3},
    "half": {"physics": {"material": {"friction": 0.5}}},
    "groups_caps": {"physics": {"collision_group": "StaticGroup"}},
    "groups_word": {"physics": {"collision_group": "walls"}},
    "groups_list": {"physics": {"collision_group": ["staticgroup"]}},
    "cuboid_no_height": {"physics": {"shape": {"shape": "cuboid", "width": 2}}},
    "cuboid": {"physics": {"shape": {"shape": "cuboid", "width": 2, "height": 4}}},
    "wrong_types": {"physics": {"inertia": "heavy", "is_static": 3, "fixed_angle": [true], "ccd": true}}
  }})");
  PhysicsComponent preset = modules::physics::new_physics_component();
  // Both material values are nonzero, so the zeros expected below can come only from a rebuilt
  // material, not from a kept preset.
  preset.material = {0.7f, 0.9f};
  preset.earth_friction = 5.0f;
  preset.is_static = true;
  preset.inertia = 0.0f;
  preset.shape = modules::physics::CollisionShape::circle(3.0f);
  // BulletGroup differs from the groups the configuration leads to (StaticGroup and DefaultGroup),
  // which lets the checks tell a kept preset from a value that was read or fallen back to.
  preset.collision_groups = modules::physics::collision_groups_for(CollisionGroupKind::BulletGroup);

  auto read = [&](const char* kind) {
    // Each call works on its own copy, so what one kind reads cannot leak into the next.
    PhysicsComponent p = preset;
    modules::physics::read_physics_settings(p, std::string("entities.") + kind, c);
    return p;
  };
  // "bare" has a section without physics, and "missing_section" is not in the configuration at
  // all. Both must act alike: the material drops to zero and the other fields checked here keep
  // their presets.
  for (const char* kind : {"bare", "missing_section"}) {
    const PhysicsComponent p = read(kind);
    EXPECT_EQ(p.material.restitution, 0.0f) << kind;
    EXPECT_EQ(p.material.friction, 0.0f) << kind;
    EXPECT_EQ(p.earth_friction, 5.0f) << kind;
    EXPECT_TRUE(p.is_static) << kind;
    EXPECT_EQ(p.inertia, 0.0f) << kind;
    // Comparing shared values rather than sizes shows that the reader did not build a new, equal
    // shape.
    EXPECT_TRUE(p.shape.shares_value_with(preset.shape)) << kind;
    EXPECT_EQ(p.collision_groups, preset.collision_groups) << kind;
  }
  // A partly given material does not fall back to the preset: friction is read as 0.5, while the
  // absent restitution becomes 0 and not a value from the preset.
  EXPECT_EQ(read("half").material.restitution, 0.0f);
  EXPECT_EQ(read("half").material.friction, 0.5f);
  // Group names ignore case, so "StaticGroup" is a match.
  EXPECT_EQ(read("groups_caps").collision_groups,
            modules::physics::collision_groups_for(CollisionGroupKind::StaticGroup));
  // An unknown group word does not keep the preset; it selects DefaultGroup. A value that is not
  // text, such as the list in the next check, does keep it.
  EXPECT_EQ(read("groups_word").collision_groups,
            modules::physics::collision_groups_for(CollisionGroupKind::DefaultGroup));
  EXPECT_EQ(read("groups_list").collision_groups, preset.collision_groups);
  // A cuboid needs both sizes. With the height absent no shape is built, and the preset circle
  // stays.
  EXPECT_TRUE(read("cuboid_no_height").shape.shares_value_with(preset.shape));
  // Settings give full sizes while the shape stores halves: width 2 and height 4 become half
  // extents of 1 and 2.
  EXPECT_EQ(read("cuboid").shape.half_extents(), (Vec2{1, 2}));

  const PhysicsComponent wrong = read("wrong_types");
  EXPECT_EQ(wrong.inertia, 0.0f);
  EXPECT_TRUE(wrong.is_static);
  EXPECT_FALSE(wrong.fixed_angle);
  // The unusable values beside it do not stop this key from being read.
  EXPECT_TRUE(wrong.ccd);

  // This entry point takes no preset: it starts from a new component, so keys absent from the
  // section, such as angular_friction, hold that component's values.
  const PhysicsComponent fresh = modules::physics::physics_component_from_settings("entities.cuboid", c);
  EXPECT_EQ(fresh.shape.half_extents(), (Vec2{1, 2}));
  EXPECT_EQ(fresh.angular_friction, modules::physics::new_physics_component().angular_friction);
}

TEST(PhysicsSettingsReader, ShapeKindOutsideTheClosedSetStopsWithTheKey) {
  const Config c = config(R"({"entities": {
    "caps": {"physics": {"shape": {"shape": "Circle", "radius": 1}}},
    "door": {"sensor": {"shape": {"shape": "polygon"}}},
    "root_like": {"physics": {"shape": {"shape": "circle"}}}
  }})");
  PhysicsComponent p = modules::physics::new_physics_component();
  // Shape kinds are matched with their case, unlike group names, so "Circle" is refused. No
  // StrictReads guard is alive here: an unknown kind throws under the silent rule too. The key
  // ends in shape.shape because the kind is a field named shape inside the shape table.
  EXPECT_EQ(settings_error_key([&] { modules::physics::read_physics_settings(p, "entities.caps", c); }),
            "entities.caps.physics.shape.shape");
  modules::physics::SensorComponent sensor = modules::physics::new_sensor_component();
  EXPECT_EQ(settings_error_key([&] { modules::physics::read_sensor_component(sensor, "entities.door", c); }),
            "entities.door.sensor.shape.shape");
  // A known kind with a missing size is only unusable: the shape stays.
  EXPECT_EQ(settings_error_key([&] { modules::physics::read_physics_settings(p, "entities.root_like", c); }), "");
}

TEST(TagsSettingsReader, ListsReplaceAndUnknownNamesStop) {
  const Config c = config(R"({"entities": {
    "tree": {"tags": ["nature", "Fireable", "axeable"]},
    "single": {"tags": "nature"},
    "number": {"tags": 6},
    "table": {"tags": {"a": "nature"}},
    "typo": {"tags": ["nature", "natrue"]}
  }})");
  struct Case {
    const char* kind;
    std::vector<Tag> expected;
  };
  // Units is absent from the tree's list, so the first row would fail if the reader appended to
  // the preset instead of replacing it.
  const std::vector<Tag> preset = {Tag::Units};
  const Case cases[] = {
      {"tree", {Tag::Nature, Tag::Fireable, Tag::Axeable}},
      {"single", preset},
      {"number", preset},
      {"table", preset},
      {"missing", preset},
  };
  for (const Case& k : cases) {
    TagsComponent tags{preset};
    modules::tags::read_tags_component(tags, std::string("entities.") + k.kind, c);
    EXPECT_EQ(tags.tags, k.expected) << k.kind;
  }
  TagsComponent tags{preset};
  // An unknown name inside a list throws even without StrictReads, and the key names the list, not
  // the element.
  EXPECT_EQ(settings_error_key([&] { modules::tags::read_tags_component(tags, "entities.typo", c); }),
            "entities.typo.tags");
  // "nature" comes before the misspelt name and is valid, yet it must not reach the component: a
  // failed read leaves the old tags in place.
  EXPECT_EQ(tags.tags, preset);
}

TEST(TagsSettingsReader, EveryTagNameRoundTrips) {
  // The name table is indexed by the numeric value of Tag, so the two must keep the same order. A
  // name moved, or entered twice, makes some index parse back to a different tag.
  for (std::size_t i = 0; i < modules::tags::kTagNames.size(); ++i) {
    const auto tag = modules::tags::parse_tag_name(modules::tags::kTagNames[i]);
    // This has to be an ASSERT, since the next check dereferences the result.
    ASSERT_TRUE(tag) << modules::tags::kTagNames[i];
    EXPECT_EQ(static_cast<std::size_t>(*tag), i);
  }
  EXPECT_EQ(*modules::tags::parse_tag_name("IgnoreExp"), Tag::IgnoreExp);
  // The start-up check quotes this error text in its message, so changing it also breaks the
  // message test further down.
  EXPECT_EQ(modules::tags::parse_tag_name("walls").error(), "no match");
}

TEST(DropSetSettingsReader, EachKeyStandsAlone) {
  const Config c = config(R"({"entities": {
    "stone": {"dropset": {"allowance": [1, 2, 3, 4, 5], "experience": 40, "prevent_bonus_allowance": true,
                          "rate_limited": true}},
    "huge": {"dropset": {"experience": 3000000000, "allowance": [1, {"a": 2}], "rate_limited": {"on": true}}}
  }})");
  // A default-constructed component serves as the preset here, and the second half of the test
  // relies on its empty list, zero and false values.
  DropSetComponent stone;
  modules::dropset::read_dropset_component(stone, "entities.stone", c);
  EXPECT_EQ(stone.allowance, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(stone.experience, 40);
  EXPECT_TRUE(stone.prevent_bonus_allowance);
  EXPECT_TRUE(stone.rate_limited);

  // In "huge" the experience exceeds the 32-bit range, the allowance holds a table and the flag is
  // a table. Each is passed over without an exception, giving the same result as a section that
  // does not exist.
  for (const char* kind : {"entities.huge", "entities.missing"}) {
    DropSetComponent drops;
    modules::dropset::read_dropset_component(drops, kind, c);
    EXPECT_TRUE(drops.allowance.empty()) << kind;
    EXPECT_EQ(drops.experience, 0) << kind;
    EXPECT_FALSE(drops.prevent_bonus_allowance) << kind;
    EXPECT_FALSE(drops.rate_limited) << kind;
  }
}

TEST(ReplicationSettingsReader, ModeNamesIgnoreCaseAndOthersKeepAll) {
  const Config c = config(R"({"entities": {"a": {"replication": {"mode": "Owner"}},
      "b": {"replication": {"mode": "nobody"}}, "c": {"replication": {"mode": 2}},
      "d": {"replication": {"mode": "NOONE"}}, "e": {"replication": {"mode": "team"}}}})");
  struct Case {
    const char* prefix;
    ReplicationMode expected;
  };
  const Case cases[] = {
      {"entities.a", ReplicationMode::Owner}, {"entities.b", ReplicationMode::All},
      {"entities.c", ReplicationMode::All},   {"entities.d", ReplicationMode::Noone},
      {"entities.e", ReplicationMode::Team},  {"entities.z", ReplicationMode::All},
  };
  for (const Case& k : cases) {
    // A new controller is made for each row, so a mode read earlier cannot carry over. The
    // "entities.z" row has no section and shows that the starting mode is All.
    ReplicationControllerComponent controller;
    modules::replication::read_replication_controller_component(controller, k.prefix, c);
    EXPECT_EQ(controller.mode, k.expected) << k.prefix;
  }
  // The parser reports an unknown name as an error, whereas the reader above ends up with All for
  // "nobody" and does not throw.
  EXPECT_EQ(modules::replication::parse_replication_mode("x").error(), "Can't parse replication mode");
}

TEST(NewNetworkComponent, StartsEmptyWithTheDefaultLimits) {
  using modules::network::new_network_component;
  modules::network::NetworkComponent n = new_network_component();
  EXPECT_FALSE(n.connection.has_value());
  EXPECT_TRUE(n.received.empty() && n.outgoing.empty());
  EXPECT_EQ(n.viewport.width, 24.0f);
  EXPECT_EQ(n.viewport.height, 24.0f);
  EXPECT_EQ(n.last_ping_time, 0.0);

  // Four auth and inbox requests and ten shop requests fit their windows.
  for (auto [window, limit, length] : {std::tuple{&n.request_limits.auth, 4, 60.0},
                                       std::tuple{&n.request_limits.take_inbox_entries, 4, 60.0},
                                       std::tuple{&n.request_limits.input_shop_requests, 10, 5.0}}) {
    // The tuple holds pointers, so these calls spend the component's own limits. Requests are 0.1
    // s apart, which puts a limit of 4 at 1.0 to 1.3 and a limit of 10 at 1.0 to 1.9, well inside
    // either window.
    for (int i = 0; i < limit; ++i) EXPECT_TRUE(window->admit(1.0 + i * 0.1));
    // The first request, made at 1.0, counts until the full length has passed. With a length of
    // 60, a request at 60.99 is refused and one at 61.0 is admitted.
    EXPECT_FALSE(window->admit(1.0 + length - 0.01));
    window->take_refused(1.0 + length);
    EXPECT_TRUE(window->admit(1.0 + length));
  }

  // A burst of one second of frames, then one frame per 2.5 ms.
  const auto start = modules::network::MessageLimiter::Clock::time_point{} + std::chrono::hours(1);
  // The loop keeps asking at one fixed moment, so no time passes to earn further frames and it
  // ends at the first refusal.
  int admitted = 0;
  while (n.message_limiter.admit(start)) ++admitted;
  EXPECT_EQ(admitted, 400);
  // One second of frames is 400, hence one frame per 1/400 s, or 2.5 ms. At 2 ms the next is not
  // yet due, and asking too early must not delay it: the request at 2.5 ms still passes.
  EXPECT_FALSE(n.message_limiter.admit(start + std::chrono::microseconds(2000)));
  EXPECT_TRUE(n.message_limiter.admit(start + std::chrono::microseconds(2500)));
}

}  // namespace
}  // namespace velmoran

namespace velmoran::entities {
namespace {

TEST(EntitySettingsCheck, ABadTagNameStopsWithTheUnwrapMessageThenKeyAndName) {
  const Config c = velmoran::config(R"({"entities": {"tree": {"tags": ["nature", "natrue"]}}})");
  const auto error = check_entity_settings(c);
  ASSERT_TRUE(error);
  // Searching backwards from position 0 can match only at the start, so this checks a prefix. The
  // key and the bad name may stand anywhere after it.
  EXPECT_EQ(error->rfind("called `Result::unwrap()` on an `Err` value: \"no match\"", 0), 0u) << *error;
  EXPECT_NE(error->find("entities.tree.tags"), std::string::npos) << *error;
  EXPECT_NE(error->find("\"natrue\""), std::string::npos) << *error;
}

TEST(EntitySettingsCheck, NamesTheFirstBadKeyOrNothing) {
  struct Case {
    const char* json;
    const char* key;  // "" for settings that pass
  };
  // The check follows what the readers do. Tags given as plain text pass even when misspelt, since
  // a value that is not a list is ignored, while the same word inside a list is an error. Tag
  // names used as keys of a multiplier table ignore case: "Nature" passes and "unit" does not.
  const Case cases[] = {
      {R"({"server": {"fps": 10}})", ""},
      {R"({"entities": {"tree": {"tags": ["nature"], "physics": {"shape": {"shape": "circle", "radius": 1}}}}})", ""},
      {R"({"entities": {"tree": {"tags": "natrue"}}})", ""},
      {R"({"entities": {"tree": {"tags": ["natrue"]}}})", "entities.tree.tags"},
      {R"({"entities": {"diamonddoor": {"sensor": {"shape": {"shape": "square"}}}}})",
       "entities.diamonddoor.sensor.shape.shape"},
      // Only the kinds whose builders read a key have it checked: a car reads
      // no sensor and no explosion (its section needs its start health).
      {R"({"entities": {"car": {"health": {"start_health": 400}, "sensor": {"shape": {"shape": "square"}},
                                "explosion": {"tag_mul": {"x": 1}}}}})",
       ""},
      {R"({"entities": {"seat": {"physics": {"shape": {"shape": "Cuboid"}}}}})", "entities.seat.physics.shape.shape"},
      {R"({"entities": {"barrel": {"explosion": {"tag_mul": {"units": 2, "Nature": 0.5}}}}})", ""},
      {R"({"entities": {"barrel": {"explosion": {"tag_mul": {"unit": 2}}}}})", "entities.barrel.explosion.tag_mul"},
      {R"({"entities": {"geist": {"behavior": {"aoe_tag_mul": {"ghosts": 1}}}}})", "entities.geist.behavior.aoe_tag_mul"},
      {R"({"entities": {"trap": {"trap": {"tags": ["units", "enemy"]}}}})", "entities.trap.trap.tags"},
      // Hazards and mines: their tag lists and tables are checked too.
      {R"({"entities": {"woodspikes": {"collision_damage": {"ignore_tags": ["Units", "characters"],
                                                            "tag_mul": {"Buildings": 2}, "tag": "Melee"}}}})",
       ""},
      {R"({"entities": {"woodspikes": {"collision_damage": {"ignore_tags": ["units", "dragons"]}}}})",
       "entities.woodspikes.collision_damage.ignore_tags"},
      {R"({"entities": {"puddlefire": {"collision_damage": {"tag_mul": {"unit": 2}}}}})",
       "entities.puddlefire.collision_damage.tag_mul"},
      {R"({"entities": {"minetoxic": {"mine": {"ignore_tags": ["ghosts"]}}}})", "entities.minetoxic.mine.ignore_tags"},
      // A kind whose builder reads no mine settings is not checked for them.
      {R"({"entities": {"car": {"health": {"start_health": 400}, "mine": {"ignore_tags": ["ghosts"]}}}})", ""},
      // Area emitters: the period must be 0 or more.
      {R"({"entities": {"geist": {"aoe": {"timeout": 0, "radius": 5, "action": "damage"}}}})", ""},
      {R"({"entities": {"slime": {"aoe": {"timeout": 0.5}}}})", ""},
      {R"({"entities": {"geist": {"aoe": {"timeout": -1}}}})", "entities.geist.aoe.timeout"},
      {R"({"entities": {"slime": {"aoe": {"timeout": "NaN"}}}})", "entities.slime.aoe.timeout"},
      {R"({"entities": {"car": {"health": {"start_health": 400}, "aoe": {"timeout": -1}}}})", ""},
  };
  for (const Case& k : cases) {
    const Config c = velmoran::config(k.json);
    const auto error = check_entity_settings(c);
    if (std::string(k.key).empty()) {
      // When a passing row fails, the unexpected message is printed beside its settings; value_or
      // covers the case without an error.
      EXPECT_FALSE(error) << k.json << ": " << error.value_or("");
    } else {
      ASSERT_TRUE(error) << k.json;
      // The key is looked for anywhere in the message, so the surrounding wording can change
      // without touching this table.
      EXPECT_NE(error->find(k.key), std::string::npos) << *error;
    }
  }
}

// Warnings, not errors: the values are usable but almost surely a mistake.
TEST(EntitySettingsCheck, WarnsOfItemsThatVanishAtOnce) {
  struct Case {
    const char* json;
    bool warned;
  };
  // A lifetime that is absent, zero or not a number gets the same warning. "long" does not
  // convert, so it gives the item no more time than a missing key.
  const Case cases[] = {
      {R"({"entities": {"item": {"lifetime": 300}}})", false},
      {R"({"entities": {"item": {}}})", true},
      {R"({"entities": {"item": {"lifetime": 0}}})", true},
      {R"({"entities": {"item": {"lifetime": "long"}}})", true},
  };
  for (const Case& c : cases) {
    const auto warnings = entity_settings_warnings(velmoran::config(c.json));
    const bool warned = std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
      // Matching on the key lets the list hold warnings about other settings without upsetting the
      // rows that expect none for the item.
      return w.find("entities.item.lifetime") != std::string::npos;
    });
    EXPECT_EQ(warned, c.warned) << c.json;
  }
}

}  // namespace
}  // namespace velmoran::entities

// The trap and area-emitter readers, and the visibility an entity starts with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"
#include "modules/actions/settings.h"
#include "modules/traps/settings.h"
#include "modules/visibility/components.h"
#include "support/entity_settings.h"

namespace velmoran {
namespace world_object_settings_cases {

using modules::actions::AOEEmitter;
using modules::tags::Tag;
using modules::traps::TrapComponent;

// Wraps a JSON section as the settings of an entity named "trap". Sections name the component
// first, so a trap's tags sit under "trap" inside the entity "trap".
Config trap_config(const std::string& section) { return testing::entity_section_config("trap", section); }

// Must match the entity name used in trap_config, because the readers look up their keys below
// this prefix. With the component's own section the full key becomes "entities.trap.trap.tags".
constexpr const char* kTrapPrefix = "entities.trap";

// A readable list replaces the preset even when it is empty, and tag names match in either case. A
// missing key, a plain string or a list with one element that is no string leaves the preset as it
// was, without taking over the good elements.
TEST(TrapSettings, TagListReplacesThePresetWholeWhenItReads) {
  struct Case {
    const char* section;
    std::vector<Tag> expected;
  };
  const std::vector<Tag> preset = {Tag::Pig};
  const Case cases[] = {
      {R"({})", preset},
      {R"({"trap": {"tags": []}})", {}},
      {R"({"trap": {"tags": ["Units", "enemies"]}})", {Tag::Units, Tag::Enemies}},
      {R"({"trap": {"tags": "units"}})", preset},
      {R"({"trap": {"tags": ["units", 5]}})", preset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    TrapComponent trap;
    // The reader changes the component it is given, so the preset has to be in place before the
    // call. Pig occurs in no section, which makes a merge of both lists show up as a difference.
    trap.tags = preset;
    modules::traps::read_trap_component(trap, kTrapPrefix, trap_config(c.section));
    EXPECT_EQ(trap.tags, c.expected);
  }
}

TEST(TrapSettings, DamageAndAutoDestroyAndTheTrapStaysFree) {
  TrapComponent trap;
  modules::traps::read_trap_component(trap, kTrapPrefix,
                                      trap_config(R"({"trap": {"damage": 25, "auto_destroy": true}})"));
  EXPECT_EQ(trap.damage, 25.0f);
  EXPECT_TRUE(trap.auto_destroy);
  // Reading settings must not make the trap look occupied: held and trapped_id stay empty, while
  // trapped_id still counts as set and is not dirty.
  EXPECT_FALSE(trap.held.has_value());
  EXPECT_FALSE(trap.trapped_id.value.has_value());
  EXPECT_TRUE(trap.trapped_id.is_setted);
  EXPECT_FALSE(trap.trapped_id.dirty);

  // Values of the wrong kind are passed over without an exception, so a fresh component keeps
  // damage 0 and auto_destroy false.
  TrapComponent unread;
  modules::traps::read_trap_component(unread, kTrapPrefix,
                                      trap_config(R"({"trap": {"damage": "ouch", "auto_destroy": "perhaps"}})"));
  EXPECT_EQ(unread.damage, 0.0f);
  EXPECT_FALSE(unread.auto_destroy);
}

TEST(TrapSettings, UnknownTagNameThrowsNamingTheKey) {
  TrapComponent trap;
  try {
    // A string that names no tag is an error, unlike the number 5 in the list test above, which
    // only makes the reader keep the preset. The valid "units" before it does not prevent the
    // throw.
    modules::traps::read_trap_component(trap, kTrapPrefix, trap_config(R"({"trap": {"tags": ["units", "ghosts"]}})"));
    FAIL() << "no SettingsError";
  } catch (const settings::SettingsError& error) {
    EXPECT_EQ(error.key(), "entities.trap.trap.tags");
  }
}

// One timeout setting fills both timeout and time_left, so the countdown starts at its full length
// of 30. The args subtree is kept as nested config, whatever its shape.
TEST(AOEEmitterSettings, ArgsAreKeptWholeAndTheTimeoutFillsBothFields) {
  AOEEmitter emitter;
  modules::actions::read_aoe_emitter_component(
      emitter, kTrapPrefix,
      trap_config(R"({"aoe": {"radius": 4.5, "action": "slow", "timeout": 30,
                            "args": {"speed": 0.5, "effect": {"kind": "ice", "stacks": [1, 2]}}}})"));
  EXPECT_EQ(emitter.radius, 4.5f);
  EXPECT_EQ(emitter.action, "slow");
  EXPECT_EQ(emitter.timeout, 30.0);
  EXPECT_EQ(emitter.time_left, 30.0);
  ASSERT_NE(emitter.args, nullptr);
  EXPECT_EQ(emitter.args->value,
            nlohmann::json::parse(R"({"speed": 0.5, "effect": {"kind": "ice", "stacks": [1, 2]}})"));
  // The ASSERT ends the test on a null child, so the next line can follow the pointer down to
  // "kind".
  ASSERT_NE(emitter.args->child("effect"), nullptr);
  EXPECT_EQ(emitter.args->child("effect")->child("kind")->value, "ice");
}

TEST(AOEEmitterSettings, ArgsOfAnyKindAndNoneWithoutTheKey) {
  struct Case {
    const char* section;
    const char* expected;  // JSON text, or nullptr for the empty value
  };
  const Case cases[] = {
      {R"({"aoe": {}})", nullptr},
      {R"({"aoe": {"args": [1, "two"]}})", R"([1, "two"])"},
      {R"({"aoe": {"args": "fast"}})", R"("fast")"},
      {R"({"aoe": {"args": 3}})", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    AOEEmitter emitter;
    modules::actions::read_aoe_emitter_component(emitter, kTrapPrefix, trap_config(c.section));
    // Absent args are a null pointer, not an empty config node, so code that uses them has to test
    // the pointer first.
    if (c.expected == nullptr) {
      EXPECT_EQ(emitter.args, nullptr);
    } else {
      ASSERT_NE(emitter.args, nullptr);
      EXPECT_EQ(emitter.args->value, nlohmann::json::parse(c.expected));
    }
    // No section here sets a timeout or an action, so these must stay at their defaults whatever
    // args holds.
    EXPECT_EQ(emitter.timeout, 0.0);
    EXPECT_EQ(emitter.time_left, 0.0);
    EXPECT_EQ(emitter.action, "");
  }
}

// A list holding a single string is not unwrapped into that string; it counts as unreadable and
// the earlier action stays.
TEST(AOEEmitterSettings, ActionThatIsNoTextKeepsThePreset) {
  AOEEmitter emitter;
  emitter.action = "poison";
  modules::actions::read_aoe_emitter_component(emitter, kTrapPrefix, trap_config(R"({"aoe": {"action": ["slow"]}})"));
  EXPECT_EQ(emitter.action, "poison");
}

// A new component already counts as set without being marked dirty, so full visibility is the
// starting state and not a change.
TEST(VisibilityComponent, StartsFullyVisibleSetAndClean) {
  const modules::visibility::VisibilityComponent visibility;
  EXPECT_EQ(visibility.visibility.value, 1.0f);
  EXPECT_TRUE(visibility.visibility.is_setted);
  EXPECT_FALSE(visibility.visibility.dirty);
}

}  // namespace world_object_settings_cases
}  // namespace velmoran

// The action reader: for every action kind, which keys it needs, in which
// order it reads them, and which field each number lands in.
#include "modules/inventory/item_actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/argconfig/config_json.h"

namespace velmoran::modules::inventory {
namespace item_actions_cases {

// A key's value in a complete section; kNumber stands for a number that is
// different for every numeric key (1, 2, 3 ... in reading order).
constexpr const char* kNumber = "#";

// The json text is spliced into the section as it stands, so a string value must carry its own
// quotes, as kHand does with a raw literal. The kNumber placeholder is the exception: section()
// replaces it with a counted number.
struct Key {
  std::string name;
  std::string json;
};

// The order of `required` and the order of the vector from `numbers` depend on each other. Keys
// marked kNumber get 1, 2, 3 and so on as they appear, and `numbers` must return the matching
// fields in that same sequence, or the comparison with 1..n fails. Keys with literal values take
// no number and have no entry in `numbers`.
struct KindCase {
  std::string type;
  ItemActionKind kind;
  // Every required key of the kind, in the order the kind reads them.
  std::vector<Key> required;
  // The numeric fields, in the order of their keys in `required`.
  std::function<std::vector<double>(const ItemAction&)> numbers;
};

// Reads the settings as T and throws when the action holds another alternative, so a kind wired to
// the wrong settings type fails the test instead of dereferencing null. The reference points into
// `action` and must not outlive it; the lambdas below copy plain doubles out before returning.
template <class T>
const T& settings_of(const ItemAction& action) {
  // The pointer is null when the settings are not a T.
  const T* settings = action.get<T>();
  if (settings == nullptr) throw std::runtime_error("the action holds other settings");
  return *settings;
}

// Shared by the kinds that read a hand. It comes first in their lists because that is where the
// missing-key test expects it to be reported; spawn, use and suicide have no such key.
const Key kHand{"hand_type", R"("TwoHanded")"};

// Builds a fresh table on each call, so a test may copy and edit a key list without affecting
// another one. Optional keys are left out on purpose, because the missing-key test expects an
// error for each key listed here. For example, bullet_item_type is absent from rangedweapon but
// listed for triplebulletweapon, where it is required.
std::vector<KindCase> kind_cases() {
  return {
      {"meleeweapon", ItemActionKind::meleeweapon,
       {kHand, {"distance", kNumber}, {"ai_distance_mul", kNumber}, {"stamina", kNumber}, {"pre_timeout", kNumber},
        {"post_timeout", kNumber}, {"attack_angle", kNumber}, {"damage", kNumber}, {"power", kNumber},
        {"push", kNumber}, {"redirect", "true"}, {"make_fire", "true"}, {"ignore_shield_chance", kNumber},
        {"dodge", kNumber}, {"tag", R"("Fire")"}, {"weight", kNumber}},
       [](const ItemAction& a) -> std::vector<double> {
         // Twelve numbers. The flags redirect and make_fire sit between push and
         // ignore_shield_chance but use up no number, so push gets 9 and ignore_shield_chance gets
         // 10. The tag is skipped in the same way, which leaves weight with 12.
         const auto& s = settings_of<MeleeWeaponAction>(a);
         return {s.distance, s.ai_distance_mul, s.stamina, s.pre_timeout, s.post_timeout, s.attack_angle,
                 s.damage, s.power, s.push, s.ignore_shield_chance, s.dodge, s.weight};
       }},
      {"rangedweapon", ItemActionKind::rangedweapon,
       {kHand, {"distance", kNumber}, {"ai_distance_mul", kNumber}, {"ai_use_predicted_transform", "true"},
        {"stamina", kNumber}, {"pre_timeout", kNumber}, {"post_timeout", kNumber}, {"damage", kNumber},
        {"bullet_entity_type", R"("Arrow")"}, {"bullet_offset", kNumber}, {"bullet_speed", kNumber},
        {"push", kNumber}, {"weight", kNumber}, {"make_fire", "true"}, {"ignore_shield_chance", kNumber},
        {"allow_redirect", "true"}, {"tag", R"("range")"}, {"ignore_types", R"(["arrow"])"}},
       [](const ItemAction& a) -> std::vector<double> {
         // Here weight is read before ignore_shield_chance, so they get 10 and 11; in meleeweapon
         // the weight comes last. Copying the field order from another weapon would break the
         // comparison.
         const auto& s = settings_of<RangedWeaponAction>(a);
         return {s.distance, s.ai_distance_mul, s.stamina, s.pre_timeout, s.post_timeout, s.damage,
                 s.bullet_offset, s.bullet_speed, s.push, s.weight, s.ignore_shield_chance};
       }},
      {"triplebulletweapon", ItemActionKind::triplebulletweapon,
       {kHand, {"distance", kNumber}, {"ai_distance_mul", kNumber}, {"stamina", kNumber}, {"pre_timeout", kNumber},
        {"post_timeout", kNumber}, {"damage", kNumber}, {"bullet_item_type", R"("arrow")"},
        {"bullet_entity_type", R"("arrow")"}, {"bullet_offset", kNumber}, {"bullet_speed", kNumber},
        {"push", kNumber}, {"make_fire", "false"}, {"ignore_shield_chance", kNumber}, {"allow_redirect", "true"},
        {"tag", R"("range")"}},
       [](const ItemAction& a) -> std::vector<double> {
         // Both bullet names are text and take no number, so damage is 6 and bullet_offset follows
         // with 7. This kind lists no weight, so ignore_shield_chance comes straight after push
         // with 10.
         const auto& s = settings_of<TripleBulletWeaponAction>(a);
         return {s.distance, s.ai_distance_mul, s.stamina, s.pre_timeout, s.post_timeout, s.damage,
                 s.bullet_offset, s.bullet_speed, s.push, s.ignore_shield_chance};
       }},
      {"throwingweapon", ItemActionKind::throwingweapon,
       {kHand, {"distance", kNumber}, {"stamina", kNumber}, {"pre_timeout", kNumber}, {"post_timeout", kNumber},
        {"damage", kNumber}, {"bullet_entity_type", R"("arrow")"}, {"bullet_offset", kNumber},
        {"bullet_speed", kNumber}, {"push", kNumber}, {"weight", kNumber}, {"make_fire", "true"},
        {"ignore_shield_chance", kNumber}, {"allow_redirect", "false"}, {"tag", R"("range")"}},
       [](const ItemAction& a) -> std::vector<double> {
         // Without ai_distance_mul the numbers move up by one against rangedweapon: stamina is 2
         // and damage is 5. The fields push, weight and ignore_shield_chance then get 8, 9 and 10.
         const auto& s = settings_of<ThrowingWeaponAction>(a);
         return {s.distance, s.stamina, s.pre_timeout, s.post_timeout, s.damage, s.bullet_offset,
                 s.bullet_speed, s.push, s.weight, s.ignore_shield_chance};
       }},
      {"sprayweapon", ItemActionKind::sprayweapon,
       {kHand, {"distance", kNumber}, {"pre_timeout", kNumber}, {"post_timeout", kNumber}, {"attack_angle", kNumber}},
       [](const ItemAction& a) -> std::vector<double> {
         // There is no stamina key here, so pre_timeout is 2 and attack_angle is 4.
         const auto& s = settings_of<SprayWeaponAction>(a);
         return {s.distance, s.pre_timeout, s.post_timeout, s.attack_angle};
       }},
      {"repair", ItemActionKind::repair,
       {kHand, {"distance", kNumber}, {"stamina", kNumber}, {"pre_timeout", kNumber}, {"post_timeout", kNumber},
        {"attack_angle", kNumber}, {"damage", kNumber}},
       [](const ItemAction& a) -> std::vector<double> {
         // The key is called damage, but its number, 6, lands in the `amount` field of ToolAction.
         const auto& s = settings_of<ToolAction>(a);
         return {s.distance, s.stamina, s.pre_timeout, s.post_timeout, s.attack_angle, s.amount};
       }},
      {"break", ItemActionKind::break_item,
       {kHand, {"distance", kNumber}, {"stamina", kNumber}, {"pre_timeout", kNumber}, {"post_timeout", kNumber},
        {"attack_angle", kNumber}, {"chance", kNumber}},
       [](const ItemAction& a) -> std::vector<double> {
         // Shares ToolAction with repair, but here `amount` is filled from the key chance. The
         // settings type alone therefore can't tell the two apart; the action's kind does. The
         // enumerator is break_item because `break` is a C++ keyword, while the configuration text
         // stays "break".
         const auto& s = settings_of<ToolAction>(a);
         return {s.distance, s.stamina, s.pre_timeout, s.post_timeout, s.attack_angle, s.amount};
       }},
      {"open", ItemActionKind::open,
       {kHand, {"distance", kNumber}, {"pre_timeout", kNumber}, {"post_timeout", kNumber}, {"attack_angle", kNumber},
        {"key_type", R"("Golden")"}},
       [](const ItemAction& a) -> std::vector<double> {
         // The key_type value is a name and not a number, so it is absent from this vector. Its
         // failure path is covered in UnusableValuesNameTheirKey.
         const auto& s = settings_of<OpenAction>(a);
         return {s.distance, s.pre_timeout, s.post_timeout, s.attack_angle};
       }},
      {"aoehealweapon", ItemActionKind::aoehealweapon,
       {kHand, {"distance", kNumber}, {"stamina", kNumber}, {"pre_timeout", kNumber}, {"post_timeout", kNumber},
        {"health", kNumber}, {"tag", R"("melee")"}},
       [](const ItemAction& a) -> std::vector<double> {
         // The number under health is the fifth, right after the two timeouts.
         const auto& s = settings_of<AoeHealWeaponAction>(a);
         return {s.distance, s.stamina, s.pre_timeout, s.post_timeout, s.health};
       }},
      {"spawn", ItemActionKind::spawn,
       {{"entity_type", R"("arrow")"}, {"offset", kNumber}, {"ignore_types", R"(["arrow"])"},
        {"ignore_tags", R"(["units"])"}, {"friend_ignore_tags", "[]"}},
       [](const ItemAction& a) -> std::vector<double> { return {settings_of<SpawnAction>(a).offset}; }},
      {"use", ItemActionKind::use, {{"action", R"("heal")"}, {"pre_timeout", kNumber}},
       [](const ItemAction& a) -> std::vector<double> { return {settings_of<UseAction>(a).pre_timeout}; }},
      {"shield", ItemActionKind::shield,
       {kHand, {"armor", R"({"absorb": 0.5, "resist": 0.25, "custom_resist": {}})"}, {"push", kNumber}},
       [](const ItemAction& a) -> std::vector<double> { return {settings_of<ShieldAction>(a).push}; }},
      {"grappling", ItemActionKind::grappling,
       {kHand, {"distance", kNumber}, {"stamina", kNumber}, {"pre_timeout", kNumber}, {"post_timeout", kNumber},
        {"bullet_entity_type", R"("arrow")"}, {"bullet_offset", kNumber}, {"bullet_speed", kNumber},
        {"weight", kNumber}, {"damage", kNumber}, {"allow_redirect", "true"}, {"min_joint_distance", kNumber},
        {"break_joint_distance", kNumber}, {"max_joint_acceleration", kNumber}, {"stamina_pulse_timeout", kNumber},
        {"stamina_pulse_value", kNumber}, {"joint_power", kNumber}},
       [](const ItemAction& a) -> std::vector<double> {
         // Fourteen numbers, with weight (7) read before damage (8), the reverse of
         // throwingweapon. The joint and pulse settings follow as 9 to 14 in the order of their
         // keys.
         const auto& s = settings_of<GrapplingAction>(a);
         return {s.distance, s.stamina, s.pre_timeout, s.post_timeout, s.bullet_offset, s.bullet_speed, s.weight,
                 s.damage, s.min_joint_distance, s.break_joint_distance, s.max_joint_acceleration,
                 s.stamina_pulse_timeout, s.stamina_pulse_value, s.joint_power};
       }},
      {"suicide", ItemActionKind::suicide, {{"distance", kNumber}, {"pre_timeout", kNumber}, {"post_timeout", kNumber}},
       [](const ItemAction& a) -> std::vector<double> {
         // Every key of this kind is numeric and there is no hand, so the numbers match the
         // positions in `required` one to one.
         const auto& s = settings_of<SuicideAction>(a);
         return {s.distance, s.pre_timeout, s.post_timeout};
       }},
  };
}

// The section {"type": <type>, <keys>} under the key "a"; numbers count up
// from 1 in key order.
Config section(const std::string& type, const std::vector<Key>& keys) {
  // The object is left open so that each key can be appended with a leading comma. For the "use"
  // kind the finished text is {"a": {"type": "use", "action": "heal", "pre_timeout": 1}}.
  std::string json = R"({"a": {"type": ")" + type + "\"";
  int next = 1;
  for (const Key& key : keys) {
    // The counter moves on only when a placeholder is replaced, so literal values leave no gaps.
    // With distance, a flag and then push, the numbers are 1 and 2, not 1 and 3.
    json += ", \"" + key.name + "\": " + (key.json == kNumber ? std::to_string(next++) : key.json);
  }
  json += "}}";
  auto config = Config::from_json_text(json);
  // A malformed literal in a test table ends up here. The whole JSON text is put into the message,
  // since the key lists alone would not show where the syntax broke.
  if (!config) throw std::runtime_error(json + ": " + config.error());
  return *config;
}

// The missing-key test compares this text exactly, including the "a." prefix that comes from the
// section name used in section().
std::string not_found(const std::string& key) { return "configuration property \"a." + key + "\" not found"; }

// Because the numbers are distinct and ascending, two swapped fields or a field filled from a
// neighbouring key show up as a broken 1..n sequence. Small whole numbers are exact in floating
// point, so plain equality is enough.
TEST(ItemActionKeys, EveryKindLoadsFromItsRequiredKeysIntoTheRightFields) {
  for (const KindCase& c : kind_cases()) {
    SCOPED_TRACE(c.type);
    const auto action = read_item_action_config(section(c.type, c.required), "a");
    // ASSERT leaves the test here, as the lines below dereference the result.
    ASSERT_TRUE(action) << action.error();
    EXPECT_EQ(action->kind, c.kind);
    std::vector<double> expected;
    for (std::size_t i = 1; i <= c.numbers(*action).size(); ++i) expected.push_back(static_cast<double>(i));
    EXPECT_EQ(c.numbers(*action), expected) << "each number in the field its key names";
  }
}

// Leaving out the keys from one position on must name the key at that
// position: this pins the reading order. Leaving out that key alone must
// name it too: each is required by itself.
TEST(ItemActionKeys, TheFirstMissingKeyOfEachKindIsTheOneReported) {
  for (const KindCase& c : kind_cases()) {
    // For suicide at i = 1, `before` is {distance} and `all_but_one` is {distance, post_timeout};
    // both must report a.pre_timeout.
    for (std::size_t i = 0; i < c.required.size(); ++i) {
      SCOPED_TRACE(c.type + " without " + c.required[i].name);
      // At i = 0 this list is empty and the section holds just its type, so the first required key
      // must be the one named.
      const std::vector<Key> before(c.required.begin(), c.required.begin() + static_cast<std::ptrdiff_t>(i));
      std::vector<Key> all_but_one = c.required;
      all_but_one.erase(all_but_one.begin() + static_cast<std::ptrdiff_t>(i));
      for (const auto& keys : {before, all_but_one}) {
        const auto action = read_item_action_config(section(c.type, keys), "a");
        ASSERT_FALSE(action);
        EXPECT_EQ(action.error(), not_found(c.required[i].name));
      }
    }
  }
}

TEST(ItemActionKeys, AKindWithoutSettingsReadsOnlyItsType) {
  // The distance is a string on purpose: a reader that tried to use it as a number would return an
  // error, so success shows that the key was left alone.
  for (const std::string type : {"none", "Hat"}) {
    SCOPED_TRACE(type);
    const auto action = read_item_action_config(section(type, {{"distance", R"("not a number")"}}), "a");
    ASSERT_TRUE(action) << action.error();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(action->settings));
  }
}

// A value of the wrong type fails like a missing key, with the key in the
// configuration's error; a name outside an enumeration fails with the bare key.
TEST(ItemActionKeys, UnusableValuesNameTheirKey) {
  // The two error shapes are told apart by `bare_key`: true means the error must equal "a.<key>",
  // false means that path only has to appear somewhere in the configuration's own message.
  struct Case {
    const char* name;
    std::string type;
    std::string key;
    std::string bad_json;
    bool bare_key;  // the error is the key itself
  };
  // In the ignore list the first name is valid and the second is not, so a reader that checked
  // just the first entry would be caught.
  const Case cases[] = {
      {"hand type naming no hand", "open", "hand_type", R"("both")", true},
      {"key type naming no key", "open", "key_type", R"("iron")", true},
      {"entity kind naming no kind", "grappling", "bullet_entity_type", R"("nosuchkind")", true},
      {"damage kind naming no kind", "aoehealweapon", "tag", R"("poison")", true},
      {"bullet kind naming no item", "triplebulletweapon", "bullet_item_type", R"("swordx")", true},
      {"optional bullet kind naming no item", "rangedweapon", "bullet_item_type", R"("swordx")", true},
      {"ignore list naming no kind", "rangedweapon", "ignore_types", R"(["arrow", "nosuchkind"])", true},
      {"a table where a number belongs", "suicide", "distance", R"({"x": 1})", false},
      {"a list where a flag belongs", "grappling", "allow_redirect", "[true]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Key> keys;
    for (const KindCase& kind : kind_cases()) {
      if (kind.type == c.type) keys = kind.required;
    }
    // Records whether the key was already in the required list. Appending without this check would
    // put the same key into the JSON object twice.
    bool replaced = false;
    for (Key& key : keys) {
      if (key.name == c.key) key.json = c.bad_json, replaced = true;
    }
    // Reached by the optional bullet_item_type of rangedweapon, which the required list does not
    // contain.
    if (!replaced) keys.push_back({c.key, c.bad_json});
    const auto action = read_item_action_config(section(c.type, keys), "a");
    ASSERT_FALSE(action);
    if (c.bare_key) {
      // Exact equality, so any extra wording around the key counts as a failure here.
      EXPECT_EQ(action.error(), "a." + c.key);
    } else {
      EXPECT_NE(action.error().find("a." + c.key), std::string::npos) << action.error();
    }
  }
}

// Names that are no tag or no entity kind in a spawn list or a weapon's tag
// table stop the process rather than failing the one item.
TEST(ItemActionKeys, UnknownNamesInStrictListsStopTheProcess) {
  struct Case {
    const char* name;
    std::string type;
    std::string key;
    std::string bad_json;
  };
  // The rows that mix names put a valid one first, so the failure has to come from the unknown
  // name and not from the shape of the value.
  const Case cases[] = {
      {"spawn ignore types", "spawn", "ignore_types", R"(["nosuchkind"])"},
      {"spawn ignore tags", "spawn", "ignore_tags", R"(["units", "nosuchtag"])"},
      {"spawn friend ignore tags", "spawn", "friend_ignore_tags", R"(["nosuchtag"])"},
      {"throwing weapon tag table", "throwingweapon", "tag_mul", R"({"nosuchtag": 2})"},
      {"melee gathering table", "meleeweapon", "gathering", R"({"Units": 1, "nosuchtag": 2})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Key> keys;
    for (const KindCase& kind : kind_cases()) {
      if (kind.type == c.type) keys = kind.required;
    }
    // Removing the key first avoids a duplicate when it is required, as in the spawn rows; for
    // tag_mul and gathering nothing is removed. The other required keys stay, so the reader does
    // not fail earlier on a missing one.
    std::erase_if(keys, [&](const Key& key) { return key.name == c.key; });
    keys.push_back({c.key, c.bad_json});
    // The stop is observable as a thrown ItemSettingsFatal. Returning normally, even with an error
    // value, counts as a failure, because such an error would affect just the one item.
    try {
      (void)read_item_action_config(section(c.type, keys), "a");
      ADD_FAILURE() << "read without stopping";
    } catch (const ItemSettingsFatal& e) {
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // the message begins with kUnwrapFailure.
      EXPECT_EQ(std::string(e.what()).rfind(kUnwrapFailure, 0), 0u) << e.what();
    }
  }
}

}  // namespace item_actions_cases
}  // namespace velmoran::modules::inventory

/*
 * Checks how item settings become item records, how one action section becomes a typed action, and
 * where the settings are looked up. JSON text goes through config_of into load_items_database,
 * which gives back either a database or one error message; lookups then run on the loaded
 * database. The action tests skip the database: action_of puts a single section under a short key,
 * calls read_item_action_config on it and inspects the result through get. The cases share no
 * mutable state, so they can run in any order.
 */
#include "modules/inventory/items_database.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config_json.h"
#include "modules/inventory/item_stack.h"

namespace velmoran::modules::inventory {
namespace items_database_cases {

// The text has to be valid JSON: EXPECT_TRUE reports a failure without leaving the function, and
// the return then dereferences the result either way. A case about bad settings therefore still
// needs well-formed JSON.
Config config_of(const std::string& json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config) << json;
  return *config;
}

// A whole `items` table holding one section "x" with the given body.
std::string one_item(const std::string& body) { return R"({"items": {"x": )" + body + "}}"; }

// A run of members without the surrounding braces, so a test can put a type in front and append
// optional keys behind. It already holds a "tag", which means the bad damage kind case below ends
// up with two of them; its expected error is reached because the later one, "poison", wins over
// "Melee".
constexpr const char* kMeleeKeys =
    R"("hand_type": "OneHanded", "distance": 1.5, "ai_distance_mul": 1, "stamina": 2, "pre_timeout": 0.25,
       "post_timeout": 0.5, "attack_angle": 90, "damage": 10, "power": 3, "push": 4, "redirect": false,
       "make_fire": true, "ignore_shield_chance": 0.1, "dodge": 0, "tag": "Melee", "weight": 1)";

// The first section is called "foo" but is found as a Sword, since records are filed under their
// item_type and not under the section name. The name is matched without regard to case: "Sword"
// and "log" both resolve. The hat action carries a text as its distance, and loading still
// succeeds because a hat does not read that key.
TEST(ItemsDatabaseLoad, RecordsComeFromTheirItemTypeWithDefaultsAndTheCrateRule) {
  const auto database = load_items_database(config_of(R"({"items": {
      "foo": {"stack": 1, "weight": 2.5, "item_type": "Sword", "durability": 0,
              "item_action": {"type": "hat", "distance": "ignored"}},
      "log": {"stack": 20, "weight": 1, "item_type": "log", "repair_price": 3000000000,
              "personal": true, "item_action": {"type": "none"}},
      "bronzekey": {"stack": 5, "weight": 1, "item_type": "bronzekey", "item_action": {"type": "none"}}}})"));
  ASSERT_TRUE(database) << database.error();

  // The sword section leaves out personal and repair_price, so the checks below also fix their
  // defaults, false and 0.
  const ItemInfo& sword = item_info(*database, item::Sword);
  EXPECT_EQ(sword.item_type, item::Sword);
  EXPECT_EQ(sword.stack, 1u);
  EXPECT_FLOAT_EQ(sword.weight, 2.5f);
  EXPECT_FALSE(sword.personal);
  EXPECT_EQ(sword.repair_price, 0);
  EXPECT_EQ(sword.durability, 0);
  // Zero is a real durability. An absent key gives -1, and that is the value that stands for no
  // durability, as the log record shows further down.
  EXPECT_TRUE(sword.has_durability);
  EXPECT_EQ(sword.item_action.kind, ItemActionKind::hat);

  const ItemInfo& log = item_info(*database, item::Log);
  EXPECT_TRUE(log.personal);
  // 3000000000 is above 2147483647, the largest value that fits, and it is replaced instead of
  // being cut down or failing the load.
  EXPECT_EQ(log.repair_price, 0);  // beyond the signed 32-bit range: the default
  EXPECT_EQ(log.durability, -1);
  EXPECT_FALSE(log.has_durability);

  // Crates and keys answer with the record of logs, kind included; their own
  // section loads but is never returned.
  for (ItemType type : {item::BronzeKey, item::GoldenCrate}) {
    // The bronze key has a section of its own with a stack of 5, yet the lookup answers 20, the
    // stack of logs. The golden crate has no section at all and gets the same answer, so the rule
    // depends on the kind asked for and not on what was loaded.
    const ItemInfo* info = find_item_info(*database, type);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->item_type, item::Log);
    EXPECT_EQ(info->stack, 20u);
  }
  // Outside crates and keys there is no fallback: a kind without a section gives null, so callers
  // have to test the pointer.
  EXPECT_EQ(find_item_info(*database, item::Axe), nullptr);
  EXPECT_EQ(item_info_cloned(*database, item::Sword).item_action.kind, ItemActionKind::hat);
}

// Here the log section is the only one, so anything a crate or key answers with must come from it.
// In contrast to find_item_info, which hands out the log record with its own kind, the copying
// lookups put the requested kind into the copy. Without that, a stack made for a golden crate
// would turn into a stack of logs.
TEST(ItemsDatabaseLoad, CopiesForNewStacksKeepTheCrateOrKeyKind) {
  const auto database = load_items_database(config_of(R"({"items": {
      "log": {"stack": 20, "weight": 1.5, "item_type": "log", "item_action": {"type": "none"}}}})"));
  ASSERT_TRUE(database) << database.error();
  for (ItemType type : {item::BronzeCrate, item::SilverCrate, item::GoldenCrate, item::BronzeKey, item::SilverKey,
                        item::GoldenKey, item::Log}) {
    // A rolled crate is a crate and a given key a key, with the log's other properties.
    const ItemInfo cloned = item_info_cloned(*database, type);
    EXPECT_EQ(cloned.item_type, type);
    EXPECT_EQ(cloned.stack, 20u);
    EXPECT_FLOAT_EQ(cloned.weight, 1.5f);
    const auto found = find_item_record_in(*database, type);
    // The optional has to be checked before the stack is built from it, because the next lines
    // dereference it.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->item_type, type);
    EXPECT_EQ(make_item_stack(*found, 1).kind(), type);
  }
  // A missing record shows as an empty optional here; a sword does not borrow the log record.
  EXPECT_FALSE(find_item_record_in(*database, item::Sword).has_value());
}

// A table that is present but empty loads successfully. Only a missing `items` key or one that is
// not a table is an error, as the first two cases of the error test show.
TEST(ItemsDatabaseLoad, EmptyTableIsAnEmptyDatabase) {
  const auto database = load_items_database(config_of(R"({"items": {}})"));
  ASSERT_TRUE(database);
  EXPECT_TRUE(database->records.empty());
}

// Where the process-wide database reads its settings: the process's own
// arguments and environment, a test runner's flags left out.
TEST(ItemSettingsSources, ArgumentsThenEnvironmentAndUnparsedArgumentsLeaveTheEnvironment) {
  // One run of the lookup: what goes in (args, env_dir) and what must come out (config_dir,
  // overrides). An empty optional means the value is not set, which differs from an empty text or
  // an empty list.
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> env_dir;
    std::optional<std::string> config_dir;
    std::optional<std::vector<std::string>> overrides;
  };
  // An argument list is accepted or dropped as a whole. In the last case a valid --config-dir
  // follows an unknown flag, and since the environment is empty too, no directory results. In the
  // third case both sources name a directory and "arg-dir" wins over "env-dir".
  const std::vector<Case> cases = {
      {{}, std::nullopt, std::nullopt, std::nullopt},
      {{}, "env-dir", "env-dir", std::nullopt},
      {{"--config-dir", "arg-dir", "--override", "a.json"}, "env-dir", "arg-dir", std::vector<std::string>{"a.json"}},
      {{"--gtest_filter=*"}, "env-dir", "env-dir", std::nullopt},
      {{"--gtest_filter=*", "--config-dir", "arg-dir"}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Answers for a single variable name and reports all others as unset, so the real environment
    // of the test run cannot leak into the result.
    const EnvLookup env = [&](std::string_view name) -> std::optional<std::string> {
      if (name == "VELMORAN_CONFIG_DIR") return c.env_dir;
      return std::nullopt;
    };
    const ItemSettingsSources sources = item_settings_sources(c.args, env);
    // front() on an empty vector is undefined, hence the separate label for cases without
    // arguments.
    const std::string label = c.args.empty() ? std::string("(none)") : c.args.front();
    EXPECT_EQ(sources.config_dir, c.config_dir) << label;
    EXPECT_EQ(sources.overrides, c.overrides) << label;
  }
}

// Loading stops at the first problem, so the order in which keys are read decides which message
// appears. Keys are taken as stack, weight, item_type and then item_action.
TEST(ItemsDatabaseLoad, ErrorsNameTheSectionAndTheFirstFailingKey) {
  // The error member is the expected start of the message, not necessarily all of it.
  struct Case {
    const char* name;
    std::string json;
    std::string error;
  };
  // A case with two problems pins the order: a section with neither weight nor a valid item_type
  // must complain about the weight. A missing key gives the "not found" wording, while a present
  // but unusable value gives just the path of the key. The action type "none " with a trailing
  // space is not trimmed and counts as unknown. The last two cases lack the "Can't parse item"
  // prefix, because an unknown tag or entity kind in those lists ends the load without naming the
  // section.
  const std::vector<Case> cases = {
      {"no items key", R"({"other": 1})", "No items table found"},
      {"items not a table", R"({"items": [1]})", "No items table found"},
      {"missing stack", one_item(R"({"weight": 1, "item_type": "log", "item_action": {"type": "none"}})"),
       "Can't parse item: x, err: configuration property \"items.x.stack\" not found"},
      {"missing weight reported before a bad kind", one_item(R"({"stack": 1, "item_type": "nope"})"),
       "Can't parse item: x, err: configuration property \"items.x.weight\" not found"},
      {"unknown kind names the key", one_item(R"({"stack": 1, "weight": 1, "item_type": "swordx"})"),
       "Can't parse item: x, err: items.x.item_type"},
      {"missing kind is the reader's not-found error", one_item(R"({"stack": 1, "weight": 1})"),
       "Can't parse item: x, err: configuration property \"items.x.item_type\" not found"},
      {"missing action", one_item(R"({"stack": 1, "weight": 1, "item_type": "log"})"),
       "Can't parse item: x, err: configuration property \"items.x.item_action.type\" not found"},
      {"unknown action kind names the section",
       one_item(R"({"stack": 1, "weight": 1, "item_type": "log", "item_action": {"type": "none "}})"),
       "Can't parse item: x, err: configuration property \"items.x.item_action\" not found"},
      {"hand type naming nothing", one_item(R"({"stack": 1, "weight": 1, "item_type": "log",
          "item_action": {"type": "open", "hand_type": "both"}})"),
       "Can't parse item: x, err: items.x.item_action.hand_type"},
      {"grappling reads weight before damage", one_item(R"({"stack": 1, "weight": 1, "item_type": "log",
          "item_action": {"type": "grappling", "hand_type": "twohanded", "distance": 1, "stamina": 1,
          "pre_timeout": 1, "post_timeout": 1, "bullet_entity_type": "arrow", "bullet_offset": 1,
          "bullet_speed": 1}})"),
       "Can't parse item: x, err: configuration property \"items.x.item_action.weight\" not found"},
      {"triple bullet needs its bullet kind", one_item(R"({"stack": 1, "weight": 1, "item_type": "log",
          "item_action": {"type": "triplebulletweapon", "hand_type": "onehanded", "distance": 1,
          "ai_distance_mul": 1, "stamina": 1, "pre_timeout": 1, "post_timeout": 1, "damage": 1}})"),
       "Can't parse item: x, err: configuration property \"items.x.item_action.bullet_item_type\" not found"},
      {"bad damage kind", one_item(std::string(R"({"stack": 1, "weight": 1, "item_type": "sword",
          "item_action": {"type": "meleeweapon", )") + kMeleeKeys + R"(, "tag": "poison"}})"),
       "Can't parse item: x, err: items.x.item_action.tag"},
      {"shield armour without resist", one_item(R"({"stack": 1, "weight": 1, "item_type": "simpleshield",
          "item_action": {"type": "shield", "hand_type": "onehanded", "armor": {"absorb": 1}}})"),
       "Can't parse item: x, err: items.x.item_action.armor: missing field `resist`"},
      {"tag table naming no tag stops at once", one_item(std::string(R"({"stack": 1, "weight": 1,
          "item_type": "sword", "item_action": {"type": "meleeweapon", )") + kMeleeKeys +
          R"(, "tag_mul": {"nosuchtag": 2}}})"),
       "called `Result::unwrap()` on an `Err` value"},
      {"spawn list naming no entity kind stops at once", one_item(R"({"stack": 1, "weight": 1,
          "item_type": "boostpad", "item_action": {"type": "spawn", "entity_type": "boostpad", "offset": 1,
          "ignore_types": ["nosuchkind"], "ignore_tags": [], "friend_ignore_tags": []}})"),
       "called `Result::unwrap()` on an `Err` value"},
  };
  for (const Case& c : cases) {
    const auto database = load_items_database(config_of(c.json));
    ASSERT_FALSE(database) << c.name;
    // Comparing only as many characters as the case lists leaves the tail of a message free to
    // vary; the full text is printed when the start differs.
    EXPECT_EQ(database.error().substr(0, c.error.size()), c.error) << c.name << ": " << database.error();
  }
}

// Puts the body under the key "a" and reads it with that same prefix, so the two must stay equal.
// A failed read gives a default action instead of dereferencing an error, and the checks of the
// calling test then report what is wrong.
ItemAction action_of(const std::string& body) {
  const Config config = config_of(R"({"a": )" + body + "}");
  auto action = read_item_action_config(config, "a");
  EXPECT_TRUE(action) << body << ": " << (action ? "" : action.error());
  return action ? *action : ItemAction{};
}

TEST(ItemActionReader, MeleeWeaponSettingsAndDefaults) {
  const ItemAction plain = action_of(std::string(R"({"type": "MeleeWeapon", )") + kMeleeKeys + "}");
  ASSERT_EQ(plain.kind, ItemActionKind::meleeweapon);
  // The pointer is null when the action holds another type, so it is asserted before use. The
  // action itself is kept in a named variable for as long as the pointer is needed.
  const auto* melee = plain.get<MeleeWeaponAction>();
  ASSERT_NE(melee, nullptr);
  EXPECT_FLOAT_EQ(melee->distance, 1.5f);
  EXPECT_DOUBLE_EQ(melee->pre_timeout, 0.25);
  EXPECT_TRUE(melee->make_fire);
  EXPECT_EQ(melee->tag, DamageKind::melee);
  // The checks from here on cover keys that kMeleeKeys leaves out; each has a default and none is
  // required.
  EXPECT_FLOAT_EQ(melee->critical_chance, 0.0f);
  EXPECT_FALSE(melee->block_mirror);
  EXPECT_TRUE(melee->tag_mul.empty());
  EXPECT_TRUE(melee->gathering.empty());
  EXPECT_FALSE(melee->action.has_value());

  const ItemAction full = action_of(std::string(R"({"type": "meleeweapon", )") + kMeleeKeys +
                                    R"(, "critical_chance": 0.3, "block_mirror": true,
                                    "tag_mul": {"Units": 2.0}, "gathering": "high",
                                    "action": {"chance": 0.5, "action": "bleed", "args": {"time": 3}}})");
  const auto* rich = full.get<MeleeWeaponAction>();
  ASSERT_NE(rich, nullptr);
  EXPECT_FLOAT_EQ(rich->critical_chance, 0.3f);
  EXPECT_TRUE(rich->block_mirror);
  ASSERT_EQ(rich->tag_mul.size(), 1u);
  // For a melee weapon tag_mul is keyed by entity tags, and "Units" is matched without regard to
  // case. A shield uses the same key name for a table of damage kinds.
  EXPECT_FLOAT_EQ(rich->tag_mul.at(tags::Tag::Units), 2.0f);
  EXPECT_TRUE(rich->gathering.empty());  // a text where a table belongs
  ASSERT_TRUE(rich->action.has_value());
  EXPECT_EQ(rich->action->action, "bleed");
  EXPECT_FLOAT_EQ(rich->action->chance, 0.5f);
  ASSERT_NE(rich->action->args, nullptr);
  EXPECT_EQ(rich->action->args->value.at("time"), 3);
}

TEST(ItemActionReader, OptionalAndLenientSettings) {
  // The closing brace is left off so that one more key can be appended for the second read below.
  const std::string ranged = R"({"type": "rangedweapon", "hand_type": "twohanded", "distance": 1,
      "ai_distance_mul": 1, "ai_use_predicted_transform": true, "stamina": 1, "pre_timeout": 1,
      "post_timeout": 1, "damage": 1, "bullet_entity_type": "arrow", "bullet_offset": 1, "bullet_speed": 1,
      "push": 1, "weight": 1, "make_fire": false, "ignore_shield_chance": 0, "allow_redirect": true,
      "tag": "range", "ignore_types": ["Arrow"], "passthrough_tags": ["units", "nosuchtag"])";
  const ItemAction bow_action = action_of(ranged + "}");
  const auto* bow = bow_action.get<RangedWeaponAction>();
  ASSERT_NE(bow, nullptr);
  // A ranged weapon may leave its bullet item out and then gets kNoItem, whereas a triple bullet
  // weapon without one fails to load.
  EXPECT_EQ(bow->bullet_item_type, kNoItem);
  EXPECT_EQ(bow->hand_type, HandType::twohanded);
  EXPECT_EQ(bow->ignore_types.size(), 1u);
  EXPECT_TRUE(bow->passthrough_tags.empty());  // one unknown name empties the list
  // Reading through the temporary works because it lives until the end of the full expression; the
  // pointer must not be stored.
  EXPECT_EQ(action_of(ranged + R"(, "bullet_item_type": "Arrow"})").get<RangedWeaponAction>()->bullet_item_type,
            item::Arrow);

  const ItemAction use_action = action_of(R"({"type": "use", "action": "heal", "pre_timeout": 1})");
  const auto* use = use_action.get<UseAction>();
  ASSERT_NE(use, nullptr);
  EXPECT_EQ(use->args, nullptr);
  EXPECT_EQ(use->effect, UseEffect::none);
  EXPECT_DOUBLE_EQ(use->effect_interval, 1.0);
  EXPECT_DOUBLE_EQ(use->animation_interval, 2.0);
  // The effect name ignores case but has to match as a whole: "Teleport" is accepted, while
  // "teleporting" quietly gives no effect instead of an error.
  EXPECT_EQ(action_of(R"({"type": "use", "action": "a", "pre_timeout": 1, "effect": {"name": "Teleport"}})")
                .get<UseAction>()->effect,
            UseEffect::teleport);
  EXPECT_EQ(action_of(R"({"type": "use", "action": "a", "pre_timeout": 1, "effect": {"name": "teleporting"}})")
                .get<UseAction>()->effect,
            UseEffect::none);

  // The armour is given as a list in the order absorb, resist, custom resists, where the error
  // test uses a table. Values out of range are pulled to the nearest bound: -3 becomes 0, 1.5
  // becomes 1 and the fire resist of -1 becomes 0, while 0.5 stays.
  const ItemAction shield_action = action_of(R"({"type": "shield", "hand_type": "onehanded", "push": 1,
      "armor": [-3, 1.5, {"fire": -1, "melee": 0.5}], "tag_mul": {"fire": 2, "poison": 3}})");
  const auto* shield = shield_action.get<ShieldAction>();
  ASSERT_NE(shield, nullptr);
  EXPECT_FLOAT_EQ(shield->armor.absorb, 0.0f);
  EXPECT_FLOAT_EQ(shield->armor.resist, 1.0f);
  ASSERT_EQ(shield->armor.custom_resist.size(), 2u);
  EXPECT_FLOAT_EQ(shield->armor.custom_resist.at(DamageKind::fire), 0.0f);
  EXPECT_FLOAT_EQ(shield->armor.custom_resist.at(DamageKind::melee), 0.5f);
  EXPECT_TRUE(shield->tag_mul.empty());  // one unknown damage kind empties the table

  const ItemAction open = action_of(R"({"type": "Open", "hand_type": "onehanded", "distance": 1,
      "pre_timeout": 1, "post_timeout": 1, "attack_angle": 1, "key_type": "Scissors"})");
  EXPECT_EQ(open.kind, ItemActionKind::open);
  EXPECT_EQ(open.get<OpenAction>()->key_type, KeyType::scissors);

  const ItemAction breaker = action_of(R"({"type": "break", "hand_type": "onehanded", "distance": 1, "stamina": 1,
      "pre_timeout": 1, "post_timeout": 1, "attack_angle": 1, "chance": 0.25, "damage": 9})");
  EXPECT_EQ(breaker.kind, ItemActionKind::break_item);
  // For this kind the shared amount field is filled from "chance" (0.25); the "damage" of 9 in the
  // same section does not end up there.
  EXPECT_FLOAT_EQ(breaker.get<ToolAction>()->amount, 0.25f);

  // Copies share nothing that a holder could change: the arguments are read-only.
  const ItemAction with_args = action_of(R"({"type": "use", "action": "a", "args": {"n": 1}, "pre_timeout": 1})");
  const ItemAction copy = with_args;
  EXPECT_EQ(copy.get<UseAction>()->args->value.at("n"), 1);
}

}  // namespace items_database_cases
}  // namespace velmoran::modules::inventory

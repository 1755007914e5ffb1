/*
 * Turns the configuration of one item's action into a typed ItemAction. The `.type` text picks a
 * row in a table of kinds, and that row's reader walks a table of settings: it joins prefix and
 * key, reads the value as the row asks, falls back on the row's default if there is one, and
 * stores the result. Ordinary faults travel back as failed Expected values, while
 * ItemSettingsFatal is thrown past that path and past the defaults. A new setting needs a field
 * and a row; a new way of reading also needs an enumerator and a case in read_setting.
 */
#include "modules/inventory/item_actions.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"
#include "modules/actions/entries.h"
#include "modules/tags/settings.h"

namespace velmoran::modules::inventory {
namespace {

using entities::EntityType;
using tags::Tag;

// How the value of one setting is read.
enum class SettingType : std::uint8_t {
  f32,  // read as a 64-bit float, then narrowed
  f64,
  boolean,
  text,
  hand_type,    // "onehanded", "twohanded"
  key_type,     // "bronze", "silver", "golden", "scissors"
  use_effect,   // "charge", "teleport", "sacrificeaffect", "sacrificeproduce"
  entity_type,  // an entity kind's settings name
  damage_kind,  // "melee", "range", ...
  item_type,           // an item kind's name; required
  optional_item_type,  // an item kind's name; missing, null or empty is no item
  entity_list,         // entity kind names; a name that is no kind fails the item
  entity_list_strict,  // entity kind names; a name that is no kind stops the process
  tag_list,            // tag names; a name that is no tag fails the reading
  tag_list_strict,     // tag names; a name that is no tag stops the process
  tag_multipliers,     // tag name -> number; a name that is no tag stops the process
  damage_kind_multipliers,  // damage-kind name -> number; any fault fails the reading
  armor,          // {absorb, resist, custom_resist} or the three values in order
  action_args,    // a native action's argument map, kept whole
  chance_action,  // {chance, action, args}
};

// Every value a setting can hold, one alternative per field type.
using SettingValue =
    std::variant<float, double, bool, std::string, HandType, KeyType, UseEffect, EntityType, DamageKind, ItemType,
                 std::vector<EntityType>, std::vector<Tag>, tags::TagMultipliers, DamageKindMultipliers, Armor,
                 ActionArgs, std::optional<actions::FreeFormChanceAction>>;

// One row of an action kind's settings: the key under the action's prefix,
// how it is read, its default (none: the key is required) and the field it fills.
template <class S>
struct ActionSetting {
  using Settings = S;
  // Begins with a dot because it is appended to the prefix as it stands, so prefix `p` and
  // `.damage` give `p.damage`.
  std::string_view key;
  SettingType type;
  // Must hold exactly the field's type, since it goes through the same `store` as a value that was
  // read. `0.0f` selects the float alternative and `1.0` the double one; `1.0` for a float field
  // would compile and then throw when the default is first used.
  std::optional<SettingValue> fallback;
  // A plain function pointer to one instantiation of `to`, which lets rows for fields of different
  // types share one array.
  void (*store)(S& settings, SettingValue&& value);
};

// Splits a pointer-to-member type into its class and its field type: `&MeleeWeaponAction::damage`
// gives MeleeWeaponAction and float. The primary template has no definition, so passing `to`
// anything but a member pointer fails to compile.
template <class T>
struct MemberOf;
template <class C, class F>
struct MemberOf<F C::*> {
  using Owner = C;
  using Field = F;
};

// The row's field; a value of another type than the field is a fault of the
// table, found by reading every kind's complete settings once.
template <auto Member>
void to(typename MemberOf<decltype(Member)>::Owner& settings, SettingValue&& value) {
  // std::get does not convert: it throws std::bad_variant_access when the variant holds another
  // type, even a double meant for a float field.
  settings.*Member = std::get<typename MemberOf<decltype(Member)>::Field>(std::move(value));
}

// Leaves the row's fallback empty, which read_settings takes to mean that a failed read fails the
// whole action.
const std::nullopt_t kRequired = std::nullopt;

using Melee = MeleeWeaponAction;
// Rows are read from top to bottom and the first required one that fails supplies the error, so
// their order decides which of several faults is reported. The default of `.action` is a present
// fallback that holds an empty optional, which is not the same as kRequired: with the key missing
// or unreadable, the weapon still loads, without a chance action.
const ActionSetting<Melee> kMeleeWeapon[] = {
    {".hand_type", SettingType::hand_type, kRequired, to<&Melee::hand_type>},
    {".distance", SettingType::f32, kRequired, to<&Melee::distance>},
    {".ai_distance_mul", SettingType::f32, kRequired, to<&Melee::ai_distance_mul>},
    {".stamina", SettingType::f32, kRequired, to<&Melee::stamina>},
    {".pre_timeout", SettingType::f64, kRequired, to<&Melee::pre_timeout>},
    {".post_timeout", SettingType::f64, kRequired, to<&Melee::post_timeout>},
    {".attack_angle", SettingType::f32, kRequired, to<&Melee::attack_angle>},
    {".damage", SettingType::f32, kRequired, to<&Melee::damage>},
    {".power", SettingType::f32, kRequired, to<&Melee::power>},
    {".push", SettingType::f32, kRequired, to<&Melee::push>},
    {".redirect", SettingType::boolean, kRequired, to<&Melee::redirect>},
    {".tag_mul", SettingType::tag_multipliers, tags::TagMultipliers{}, to<&Melee::tag_mul>},
    {".gathering", SettingType::tag_multipliers, tags::TagMultipliers{}, to<&Melee::gathering>},
    {".make_fire", SettingType::boolean, kRequired, to<&Melee::make_fire>},
    {".block_mirror", SettingType::boolean, false, to<&Melee::block_mirror>},
    {".critical_chance", SettingType::f32, 0.0f, to<&Melee::critical_chance>},
    {".ignore_shield_chance", SettingType::f32, kRequired, to<&Melee::ignore_shield_chance>},
    {".dodge", SettingType::f32, kRequired, to<&Melee::dodge>},
    {".tag", SettingType::damage_kind, kRequired, to<&Melee::tag>},
    {".weight", SettingType::f32, kRequired, to<&Melee::weight>},
    {".action", SettingType::chance_action, std::optional<actions::FreeFormChanceAction>{}, to<&Melee::action>},
};

using Ranged = RangedWeaponAction;
// The two lists react differently to an unknown name. In `.ignore_types` it fails the whole
// action, as the row has no default; in `.passthrough_tags` the failed read is replaced by the
// empty default, so the valid tags beside it are dropped too.
const ActionSetting<Ranged> kRangedWeapon[] = {
    {".hand_type", SettingType::hand_type, kRequired, to<&Ranged::hand_type>},
    {".distance", SettingType::f32, kRequired, to<&Ranged::distance>},
    {".ai_distance_mul", SettingType::f32, kRequired, to<&Ranged::ai_distance_mul>},
    {".ai_use_predicted_transform", SettingType::boolean, kRequired, to<&Ranged::ai_use_predicted_transform>},
    {".stamina", SettingType::f32, kRequired, to<&Ranged::stamina>},
    {".pre_timeout", SettingType::f64, kRequired, to<&Ranged::pre_timeout>},
    {".post_timeout", SettingType::f64, kRequired, to<&Ranged::post_timeout>},
    {".damage", SettingType::f32, kRequired, to<&Ranged::damage>},
    {".bullet_item_type", SettingType::optional_item_type, kRequired, to<&Ranged::bullet_item_type>},
    {".bullet_entity_type", SettingType::entity_type, kRequired, to<&Ranged::bullet_entity_type>},
    {".bullet_offset", SettingType::f32, kRequired, to<&Ranged::bullet_offset>},
    {".bullet_speed", SettingType::f32, kRequired, to<&Ranged::bullet_speed>},
    {".critical_chance", SettingType::f32, 0.0f, to<&Ranged::critical_chance>},
    {".push", SettingType::f32, kRequired, to<&Ranged::push>},
    {".weight", SettingType::f32, kRequired, to<&Ranged::weight>},
    {".make_fire", SettingType::boolean, kRequired, to<&Ranged::make_fire>},
    {".ignore_shield_chance", SettingType::f32, kRequired, to<&Ranged::ignore_shield_chance>},
    {".allow_redirect", SettingType::boolean, kRequired, to<&Ranged::allow_redirect>},
    {".tag", SettingType::damage_kind, kRequired, to<&Ranged::tag>},
    {".ignore_types", SettingType::entity_list, kRequired, to<&Ranged::ignore_types>},
    {".passthrough_tags", SettingType::tag_list, std::vector<Tag>{}, to<&Ranged::passthrough_tags>},
    {".tag_mul", SettingType::tag_multipliers, tags::TagMultipliers{}, to<&Ranged::tag_mul>},
};

using Triple = TripleBulletWeaponAction;
// `.bullet_item_type` is read as item_type here and as optional_item_type in the ranged table, so
// this kind cannot leave its bullet item out.
const ActionSetting<Triple> kTripleBulletWeapon[] = {
    {".hand_type", SettingType::hand_type, kRequired, to<&Triple::hand_type>},
    {".distance", SettingType::f32, kRequired, to<&Triple::distance>},
    {".ai_distance_mul", SettingType::f32, kRequired, to<&Triple::ai_distance_mul>},
    {".stamina", SettingType::f32, kRequired, to<&Triple::stamina>},
    {".pre_timeout", SettingType::f64, kRequired, to<&Triple::pre_timeout>},
    {".post_timeout", SettingType::f64, kRequired, to<&Triple::post_timeout>},
    {".damage", SettingType::f32, kRequired, to<&Triple::damage>},
    {".bullet_item_type", SettingType::item_type, kRequired, to<&Triple::bullet_item_type>},
    {".bullet_entity_type", SettingType::entity_type, kRequired, to<&Triple::bullet_entity_type>},
    {".bullet_offset", SettingType::f32, kRequired, to<&Triple::bullet_offset>},
    {".bullet_speed", SettingType::f32, kRequired, to<&Triple::bullet_speed>},
    {".push", SettingType::f32, kRequired, to<&Triple::push>},
    {".make_fire", SettingType::boolean, kRequired, to<&Triple::make_fire>},
    {".critical_chance", SettingType::f32, 0.0f, to<&Triple::critical_chance>},
    {".ignore_shield_chance", SettingType::f32, kRequired, to<&Triple::ignore_shield_chance>},
    {".allow_redirect", SettingType::boolean, kRequired, to<&Triple::allow_redirect>},
    {".tag", SettingType::damage_kind, kRequired, to<&Triple::tag>},
    {".tag_mul", SettingType::tag_multipliers, tags::TagMultipliers{}, to<&Triple::tag_mul>},
};

using Throwing = ThrowingWeaponAction;
// Only keys that have a row are looked up. A `.bullet_item_type` or `.ai_distance_mul` configured
// for this kind is ignored without an error.
const ActionSetting<Throwing> kThrowingWeapon[] = {
    {".hand_type", SettingType::hand_type, kRequired, to<&Throwing::hand_type>},
    {".distance", SettingType::f32, kRequired, to<&Throwing::distance>},
    {".stamina", SettingType::f32, kRequired, to<&Throwing::stamina>},
    {".pre_timeout", SettingType::f64, kRequired, to<&Throwing::pre_timeout>},
    {".post_timeout", SettingType::f64, kRequired, to<&Throwing::post_timeout>},
    {".damage", SettingType::f32, kRequired, to<&Throwing::damage>},
    {".bullet_entity_type", SettingType::entity_type, kRequired, to<&Throwing::bullet_entity_type>},
    {".bullet_offset", SettingType::f32, kRequired, to<&Throwing::bullet_offset>},
    {".bullet_speed", SettingType::f32, kRequired, to<&Throwing::bullet_speed>},
    {".push", SettingType::f32, kRequired, to<&Throwing::push>},
    {".weight", SettingType::f32, kRequired, to<&Throwing::weight>},
    {".make_fire", SettingType::boolean, kRequired, to<&Throwing::make_fire>},
    {".critical_chance", SettingType::f32, 0.0f, to<&Throwing::critical_chance>},
    {".ignore_shield_chance", SettingType::f32, kRequired, to<&Throwing::ignore_shield_chance>},
    {".allow_redirect", SettingType::boolean, kRequired, to<&Throwing::allow_redirect>},
    {".tag", SettingType::damage_kind, kRequired, to<&Throwing::tag>},
    {".tag_mul", SettingType::tag_multipliers, tags::TagMultipliers{}, to<&Throwing::tag_mul>},
    {".passthrough_tags", SettingType::tag_list, std::vector<Tag>{}, to<&Throwing::passthrough_tags>},
};

using Spray = SprayWeaponAction;
// No row has a default, so one missing or malformed value fails the whole action.
const ActionSetting<Spray> kSprayWeapon[] = {
    {".hand_type", SettingType::hand_type, kRequired, to<&Spray::hand_type>},
    {".distance", SettingType::f32, kRequired, to<&Spray::distance>},
    {".pre_timeout", SettingType::f64, kRequired, to<&Spray::pre_timeout>},
    {".post_timeout", SettingType::f64, kRequired, to<&Spray::post_timeout>},
    {".attack_angle", SettingType::f32, kRequired, to<&Spray::attack_angle>},
};

// "repair" and "break" differ only in their last key.
const ActionSetting<ToolAction> kRepair[] = {
    {".hand_type", SettingType::hand_type, kRequired, to<&ToolAction::hand_type>},
    {".distance", SettingType::f32, kRequired, to<&ToolAction::distance>},
    {".stamina", SettingType::f32, kRequired, to<&ToolAction::stamina>},
    {".pre_timeout", SettingType::f64, kRequired, to<&ToolAction::pre_timeout>},
    {".post_timeout", SettingType::f64, kRequired, to<&ToolAction::post_timeout>},
    {".attack_angle", SettingType::f32, kRequired, to<&ToolAction::attack_angle>},
    {".damage", SettingType::f32, kRequired, to<&ToolAction::amount>},
};

// `.chance` lands in the same `amount` field that `.damage` fills for "repair". The settings
// struct alone does not tell the two apart; code that uses `amount` has to look at the action's
// kind.
const ActionSetting<ToolAction> kBreak[] = {
    {".hand_type", SettingType::hand_type, kRequired, to<&ToolAction::hand_type>},
    {".distance", SettingType::f32, kRequired, to<&ToolAction::distance>},
    {".stamina", SettingType::f32, kRequired, to<&ToolAction::stamina>},
    {".pre_timeout", SettingType::f64, kRequired, to<&ToolAction::pre_timeout>},
    {".post_timeout", SettingType::f64, kRequired, to<&ToolAction::post_timeout>},
    {".attack_angle", SettingType::f32, kRequired, to<&ToolAction::attack_angle>},
    {".chance", SettingType::f32, kRequired, to<&ToolAction::amount>},
};

// `.key_type` accepts the names in kKeyTypeNames in any letter case, and other text fails the
// action.
const ActionSetting<OpenAction> kOpen[] = {
    {".hand_type", SettingType::hand_type, kRequired, to<&OpenAction::hand_type>},
    {".distance", SettingType::f32, kRequired, to<&OpenAction::distance>},
    {".pre_timeout", SettingType::f64, kRequired, to<&OpenAction::pre_timeout>},
    {".post_timeout", SettingType::f64, kRequired, to<&OpenAction::post_timeout>},
    {".attack_angle", SettingType::f32, kRequired, to<&OpenAction::attack_angle>},
    {".key_type", SettingType::key_type, kRequired, to<&OpenAction::key_type>},
};

using AoeHeal = AoeHealWeaponAction;
// The timeouts are f64 and the other numbers f32 because the struct's fields differ in type.
// Mixing up the two still compiles, but `to` then throws when the row is stored.
const ActionSetting<AoeHeal> kAoeHealWeapon[] = {
    {".hand_type", SettingType::hand_type, kRequired, to<&AoeHeal::hand_type>},
    {".distance", SettingType::f32, kRequired, to<&AoeHeal::distance>},
    {".stamina", SettingType::f32, kRequired, to<&AoeHeal::stamina>},
    {".pre_timeout", SettingType::f64, kRequired, to<&AoeHeal::pre_timeout>},
    {".post_timeout", SettingType::f64, kRequired, to<&AoeHeal::post_timeout>},
    {".health", SettingType::f32, kRequired, to<&AoeHeal::health>},
    {".tag", SettingType::damage_kind, kRequired, to<&AoeHeal::tag>},
};

// The strict lists separate two faults: a missing key fails this action in the ordinary way, while
// an unknown name throws ItemSettingsFatal. Since `.entity_type` and `.offset` come first, a fault
// in one of them returns before a strict list is read.
const ActionSetting<SpawnAction> kSpawn[] = {
    {".entity_type", SettingType::entity_type, kRequired, to<&SpawnAction::entity_type>},
    {".offset", SettingType::f32, kRequired, to<&SpawnAction::offset>},
    {".ignore_types", SettingType::entity_list_strict, kRequired, to<&SpawnAction::ignore_types>},
    {".ignore_tags", SettingType::tag_list_strict, kRequired, to<&SpawnAction::ignore_tags>},
    {".friend_ignore_tags", SettingType::tag_list_strict, kRequired, to<&SpawnAction::friend_ignore_tags>},
};

// `.action` and `.pre_timeout` are the only required keys. The effect and animation rows fall back
// one by one, so an effect name without an interval gets 1.0 for the interval and keeps its name.
// Both interval defaults have to stay double literals to match the f64 fields.
const ActionSetting<UseAction> kUse[] = {
    {".action", SettingType::text, kRequired, to<&UseAction::action>},
    {".args", SettingType::action_args, ActionArgs{}, to<&UseAction::args>},
    {".pre_timeout", SettingType::f64, kRequired, to<&UseAction::pre_timeout>},
    {".effect.name", SettingType::use_effect, UseEffect::none, to<&UseAction::effect>},
    {".effect.interval", SettingType::f64, 1.0, to<&UseAction::effect_interval>},
    {".animation.interval", SettingType::f64, 2.0, to<&UseAction::animation_interval>},
};

// `.tag_mul` is keyed by damage kind here, not by tag as in the weapon tables. A single bad entry
// fails that reading and the default replaces the whole table: `melee` at 0.5 next to an unknown
// name leaves no multipliers at all. A fault in `.armor` fails the action instead.
const ActionSetting<ShieldAction> kShield[] = {
    {".hand_type", SettingType::hand_type, kRequired, to<&ShieldAction::hand_type>},
    {".armor", SettingType::armor, kRequired, to<&ShieldAction::armor>},
    {".push", SettingType::f32, kRequired, to<&ShieldAction::push>},
    {".tag_mul", SettingType::damage_kind_multipliers, DamageKindMultipliers{}, to<&ShieldAction::tag_mul>},
};

using Grappling = GrapplingAction;
// `.stamina_pulse_timeout` fills a float field and is read as f32, unlike `.pre_timeout` and
// `.post_timeout`, so the key's name is no guide to the type column.
const ActionSetting<Grappling> kGrappling[] = {
    {".hand_type", SettingType::hand_type, kRequired, to<&Grappling::hand_type>},
    {".distance", SettingType::f32, kRequired, to<&Grappling::distance>},
    {".stamina", SettingType::f32, kRequired, to<&Grappling::stamina>},
    {".pre_timeout", SettingType::f64, kRequired, to<&Grappling::pre_timeout>},
    {".post_timeout", SettingType::f64, kRequired, to<&Grappling::post_timeout>},
    {".bullet_entity_type", SettingType::entity_type, kRequired, to<&Grappling::bullet_entity_type>},
    {".bullet_offset", SettingType::f32, kRequired, to<&Grappling::bullet_offset>},
    {".bullet_speed", SettingType::f32, kRequired, to<&Grappling::bullet_speed>},
    {".weight", SettingType::f32, kRequired, to<&Grappling::weight>},
    {".damage", SettingType::f32, kRequired, to<&Grappling::damage>},
    {".allow_redirect", SettingType::boolean, kRequired, to<&Grappling::allow_redirect>},
    {".min_joint_distance", SettingType::f32, kRequired, to<&Grappling::min_joint_distance>},
    {".break_joint_distance", SettingType::f32, kRequired, to<&Grappling::break_joint_distance>},
    {".max_joint_acceleration", SettingType::f32, kRequired, to<&Grappling::max_joint_acceleration>},
    {".stamina_pulse_timeout", SettingType::f32, kRequired, to<&Grappling::stamina_pulse_timeout>},
    {".stamina_pulse_value", SettingType::f32, kRequired, to<&Grappling::stamina_pulse_value>},
    {".joint_power", SettingType::f32, kRequired, to<&Grappling::joint_power>},
};

const ActionSetting<SuicideAction> kSuicide[] = {
    {".distance", SettingType::f32, kRequired, to<&SuicideAction::distance>},
    {".pre_timeout", SettingType::f64, kRequired, to<&SuicideAction::pre_timeout>},
    {".post_timeout", SettingType::f64, kRequired, to<&SuicideAction::post_timeout>},
};

// The names of the enumerations read from text, matched after lower-casing.
constexpr std::pair<std::string_view, HandType> kHandTypeNames[] = {
    {"onehanded", HandType::onehanded},
    {"twohanded", HandType::twohanded},
};
// Entries must be lower-case: `named` lowers only the configured text, so an entry with a capital
// letter could never match.
constexpr std::pair<std::string_view, KeyType> kKeyTypeNames[] = {
    {"bronze", KeyType::bronze},
    {"silver", KeyType::silver},
    {"golden", KeyType::golden},
    {"scissors", KeyType::scissors},
};
// UseEffect::none has no name here. The text "none" therefore fails to match and ends up as none
// through the fallback in kUse, and so does a misspelt effect.
constexpr std::pair<std::string_view, UseEffect> kUseEffectNames[] = {
    {"charge", UseEffect::charge},
    {"teleport", UseEffect::teleport},
    {"sacrificeaffect", UseEffect::sacrificeaffect},
    {"sacrificeproduce", UseEffect::sacrificeproduce},
};

// Changes only A to Z and leaves other bytes alone, so the result does not depend on the locale
// and multi-byte characters stay intact.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string not_found(const std::string& key) { return "configuration property \"" + key + "\" not found"; }

// Throws instead of returning a failure, so read_settings never gets to apply the row's default
// and the caller receives no Expected.
[[noreturn]] void stop(const std::string& detail) { throw ItemSettingsFatal(std::string(kUnwrapFailure) + ": " + detail); }

// A text naming a value of a closed set; a text naming none fails with the key.
template <class T, std::size_t N>
Expected<SettingValue> named(const Config& config, const std::string& key,
                             const std::pair<std::string_view, T> (&names)[N]) {
  auto text = config.get_string(key);
  if (!text) return fail(text.error());
  // `TwoHanded` becomes `twohanded` and matches the second entry of kHandTypeNames.
  const std::string lowered = lower_ascii(*text);
  for (const auto& [name, value] : names) {
    if (name == lowered) return SettingValue(value);
  }
  // The error carries the key alone, not the text that matched nothing.
  return fail(key);
}

// Hands the text to `parse` as configured, without lowering it, so how letter case is treated is
// up to the parser. If the parser refuses, its own error is dropped and the key is reported; a
// failed string read keeps the configuration's error.
template <class T>
Expected<SettingValue> parsed(const Config& config, const std::string& key, Expected<T> (*parse)(std::string_view)) {
  auto text = config.get_string(key);
  if (!text) return fail(text.error());
  auto value = parse(*text);
  if (!value) return fail(key);
  return SettingValue(std::move(*value));
}

// Lifts a typed result into the variant and keeps the error text unchanged. T has to be the type
// of the field being filled, because the variant alternative chosen here is the one `to` asks for.
template <class T>
Expected<SettingValue> value_of(Expected<T> read) {
  if (!read) return fail(read.error());
  return SettingValue(std::move(*read));
}

// Reads entity kind names in their configured order and keeps duplicates. `strict` affects unknown
// names only: a missing key or an unreadable list is an ordinary failure in both modes.
Expected<SettingValue> entity_list(const Config& config, const std::string& key, bool strict) {
  if (config.node(key) == nullptr) return fail(not_found(key));
  auto names = settings::get_string_list(config, key);
  if (!names) return fail(names.error());
  std::vector<EntityType> types;
  types.reserve(names->size());
  for (const std::string& name : *names) {
    auto type = entities::parse_entity_type(name);
    if (!type) {
      if (strict) stop(key + ": \"" + name + "\" no match");
      // One unknown name rejects the whole list; the kinds collected so far are discarded.
      return fail(key);
    }
    types.push_back(*type);
  }
  return SettingValue(std::move(types));
}

// The tag reader reports faults by throwing SettingsError, which is translated here: strict mode
// rethrows it as ItemSettingsFatal, and the other mode turns it into a failure that a row's
// default can replace. The missing key is handled before the try block, so it is never fatal.
Expected<SettingValue> tag_list(const Config& config, const std::string& key, bool strict) {
  if (config.node(key) == nullptr) return fail(not_found(key));
  try {
    return value_of(tags::read_tag_list_setting(config, key));
  } catch (const settings::SettingsError& e) {
    // The tag readers' message already begins with the unwrap failure.
    if (strict) throw ItemSettingsFatal(e.what());
    return fail(key);
  }
}

// Each SettingsError becomes fatal here, with no lenient mode. The empty defaults that the weapon
// tables give this setting therefore cover a missing key, but not a table the tag reader rejects
// by throwing.
Expected<SettingValue> tag_multipliers(const Config& config, const std::string& key) {
  if (config.node(key) == nullptr) return fail(not_found(key));
  try {
    return value_of(tags::read_tag_multiplier_table(config, key));
  } catch (const settings::SettingsError& e) {
    throw ItemSettingsFatal(e.what());
  }
}

// Every name a damage kind and every value a number, or the reading fails.
Expected<SettingValue> damage_kind_multipliers(const Config& config, const std::string& key) {
  const ConfigNode* table = config.node(key);
  if (table == nullptr) return fail(not_found(key));
  if (!table->is_table()) return fail(key + ": not a table");
  DamageKindMultipliers out;
  for (const auto& [name, entry] : table->entries) {
    // Name and value are both read before either is judged, so one message serves for an unknown
    // kind and for a value that is no number.
    const auto kind = damage::parse_damage_kind(name);
    const auto value = json_to_f64(entry.value);
    if (!kind || !value) return fail(key + ": \"" + name + "\" is no damage kind with a number");
    // The number is narrowed but not clamped, so 1.5 stays 1.5 here, while a custom resist of an
    // armor would be cut to 1. If two names parse to the same kind, the later entry overwrites the
    // earlier one.
    out[*kind] = static_cast<float>(*value);
  }
  return SettingValue(std::move(out));
}

// Integers and floating-point numbers both pass, so 1 gives 1.0f; a quoted number or a boolean is
// refused. `field` serves only for the message.
Expected<float> armor_number(const nlohmann::json& value, std::string_view field) {
  if (!value.is_number()) return fail("invalid type for field `" + std::string(field) + "`, expected f32");
  return static_cast<float>(value.get<double>());
}

// An empty map is valid and gives no custom resists. An unknown kind or a value that is no number
// fails the whole map, and armor() puts the setting's key in front of the error.
Expected<DamageKindMultipliers> armor_resists(const nlohmann::json& value) {
  if (!value.is_object()) return fail("invalid type for field `custom_resist`, expected a map");
  DamageKindMultipliers out;
  for (const auto& [name, entry] : value.items()) {
    const auto kind = damage::parse_damage_kind(name);
    if (!kind) return fail("unknown damage kind `" + name + "` in field `custom_resist`");
    auto number = armor_number(entry, "custom_resist");
    if (!number) return fail(number.error());
    // Out-of-range numbers are corrected rather than refused: 1.5 becomes 1 and -0.2 becomes 0.
    out[*kind] = std::clamp(*number, 0.0f, 1.0f);
  }
  return out;
}

// A map holding absorb, resist and custom_resist (other keys ignored), or a
// list of the three values in that order. Absorb is at least 0; resist and
// every custom resist are held within 0 to 1.
Expected<SettingValue> armor(const Config& config, const std::string& key) {
  const ConfigNode* node = config.node(key);
  if (node == nullptr) return fail(not_found(key));
  const nlohmann::json& value = node->value;
  // The order is also the element order of the list form, so changing it would change how existing
  // lists are read.
  constexpr std::string_view kFields[3] = {"absorb", "resist", "custom_resist"};
  // Both layouts are reduced to these three pointers, so the checks and limits below are written
  // once. They point into the configuration's own JSON and are not used after this call.
  const nlohmann::json* fields[3] = {nullptr, nullptr, nullptr};
  if (value.is_object()) {
    for (std::size_t i = 0; i < 3; ++i) {
      const auto found = value.find(std::string(kFields[i]));
      // All three fields are needed in the map form, so an armor without custom resists still has
      // to write an empty map for them.
      if (found == value.end()) return fail(key + ": missing field `" + std::string(kFields[i]) + "`");
      fields[i] = &*found;
    }
  } else if (value.is_array()) {
    if (value.size() != 3) {
      return fail(key + ": invalid length " + std::to_string(value.size()) + ", expected struct Armor with 3 elements");
    }
    for (std::size_t i = 0; i < 3; ++i) fields[i] = &value[i];
  } else {
    return fail(key + ": invalid type, expected struct Armor");
  }
  // The fields are converted in order and the first fault is returned, so a bad absorb hides a bad
  // resist.
  auto absorb = armor_number(*fields[0], kFields[0]);
  if (!absorb) return fail(key + ": " + absorb.error());
  auto resist = armor_number(*fields[1], kFields[1]);
  if (!resist) return fail(key + ": " + resist.error());
  auto custom = armor_resists(*fields[2]);
  if (!custom) return fail(key + ": " + custom.error());
  // The list [-3, 1.4, {}] gives absorb 0, resist 1 and no custom resists. Absorb has no upper
  // bound.
  return SettingValue(Armor{.absorb = std::max(*absorb, 0.0f),
                            .resist = std::clamp(*resist, 0.0f, 1.0f),
                            .custom_resist = std::move(*custom)});
}

Expected<SettingValue> action_args(const Config& config, const std::string& key) {
  const ConfigNode* node = config.node(key);
  // Nil counts as missing, which lets the empty default in kUse apply to both cases.
  if (node == nullptr || node->kind() == ConfigNode::Kind::nil) return fail(not_found(key));
  // Makes its own copy of the node, so the arguments do not point into the configuration. Copies
  // of the settings can share that one node because it is const.
  return SettingValue(ActionArgs(std::make_shared<const ConfigNode>(*node)));
}

// {chance, action, args}: all three present, a numeric chance and a text
// action; nil is no chance action.
Expected<SettingValue> chance_action(const Config& config, const std::string& key) {
  const ConfigNode* node = config.node(key);
  // A missing key fails while nil succeeds with an empty optional; the row's default in
  // kMeleeWeapon gives both the same outcome.
  if (node == nullptr) return fail(not_found(key));
  auto action = actions::read_free_form_chance_action(*node);
  if (!action) return fail(key + ": " + action.error());
  return SettingValue(std::move(*action));
}

// Maps each SettingType to its reader, and the variant alternative that comes back must be the
// type of the field the row stores into. The switch has no default label, so a compiler that warns
// about unhandled enumerators can point out a forgotten case.
Expected<SettingValue> read_setting(const Config& config, const std::string& key, SettingType type) {
  switch (type) {
    case SettingType::f32: {
      // Read at full precision and narrowed afterwards, because `to` needs a float in the variant;
      // passing the double on would throw there.
      auto value = config.get_f64(key);
      if (!value) return fail(value.error());
      return SettingValue(static_cast<float>(*value));
    }
    case SettingType::f64: return value_of(config.get_f64(key));
    case SettingType::boolean: return value_of(config.get_bool(key));
    case SettingType::text: return value_of(config.get_string(key));
    case SettingType::hand_type: return named(config, key, kHandTypeNames);
    case SettingType::key_type: return named(config, key, kKeyTypeNames);
    case SettingType::use_effect: return named(config, key, kUseEffectNames);
    case SettingType::entity_type: return parsed(config, key, &entities::parse_entity_type);
    case SettingType::damage_kind: return parsed(config, key, &damage::parse_damage_kind);
    case SettingType::item_type: return value_of(get_item_type_setting(config, key));
    case SettingType::optional_item_type: return value_of(read_optional_item_type(config, key));
    case SettingType::entity_list: return entity_list(config, key, false);
    case SettingType::entity_list_strict: return entity_list(config, key, true);
    case SettingType::tag_list: return tag_list(config, key, false);
    case SettingType::tag_list_strict: return tag_list(config, key, true);
    case SettingType::tag_multipliers: return tag_multipliers(config, key);
    case SettingType::damage_kind_multipliers: return damage_kind_multipliers(config, key);
    case SettingType::armor: return armor(config, key);
    case SettingType::action_args: return action_args(config, key);
    case SettingType::chance_action: return chance_action(config, key);
  }
  // Reached only if `type` holds a value outside the enumerators, since every case above returns.
  return fail(key + ": unknown setting type");
}

// The one loop over an action kind's settings.
template <const auto& Rows>
Expected<ItemAction::Settings> read_settings(const Config& config, std::string_view prefix) {
  using Settings = typename std::remove_cvref_t<decltype(Rows[0])>::Settings;
  // Only fields with a row are filled by the loop, so a field added to the struct without one
  // keeps whatever its default initialisation gives it.
  Settings settings;
  for (const auto& row : Rows) {
    // The full key also appears in the error messages, which is how a fault can be traced to its
    // item.
    const std::string key = std::string(prefix) + std::string(row.key);
    Expected<SettingValue> value = read_setting(config, key, row.type);
    if (!value) {
      // The default stands in for any failed read, not just for a missing key: a
      // `.critical_chance` that cannot be read as a number becomes 0 without a message.
      // ItemSettingsFatal never reaches this test.
      if (!row.fallback) return fail(value.error());
      // Copies the default, because the tables are const and serve every item that is read.
      value = *row.fallback;
    }
    row.store(settings, std::move(*value));
  }
  // Reached only when each row has stored a value; a failure on the way returns early, so a
  // half-filled struct never leaves this function.
  return ItemAction::Settings(std::move(settings));
}

// Takes the same parameters as read_settings so that it fits the `read` pointer, but ignores them:
// extra keys configured for such an action cause no error.
Expected<ItemAction::Settings> read_no_settings(const Config&, std::string_view) { return ItemAction::Settings(); }

struct ActionKindRow {
  std::string_view type;  // the `.type` text, lower-case
  ItemActionKind kind;
  // One signature for all kinds, so the caller needs no switch over them; each settings table is
  // bound as a template argument.
  Expected<ItemAction::Settings> (*read)(const Config& config, std::string_view prefix);
};

// Adding a kind takes a row here, with its type text in lower case because the configured text is
// lowered before the comparison. The enumerator for "break" is break_item, as `break` is a C++
// keyword. "hat" has no settings, but its kind still matters: put_items_into_inventory uses it to
// choose the hat slot.
constexpr ActionKindRow kActionKinds[] = {
    {"none", ItemActionKind::none, &read_no_settings},
    {"meleeweapon", ItemActionKind::meleeweapon, &read_settings<kMeleeWeapon>},
    {"rangedweapon", ItemActionKind::rangedweapon, &read_settings<kRangedWeapon>},
    {"triplebulletweapon", ItemActionKind::triplebulletweapon, &read_settings<kTripleBulletWeapon>},
    {"throwingweapon", ItemActionKind::throwingweapon, &read_settings<kThrowingWeapon>},
    {"sprayweapon", ItemActionKind::sprayweapon, &read_settings<kSprayWeapon>},
    {"repair", ItemActionKind::repair, &read_settings<kRepair>},
    {"break", ItemActionKind::break_item, &read_settings<kBreak>},
    {"open", ItemActionKind::open, &read_settings<kOpen>},
    {"aoehealweapon", ItemActionKind::aoehealweapon, &read_settings<kAoeHealWeapon>},
    {"spawn", ItemActionKind::spawn, &read_settings<kSpawn>},
    {"use", ItemActionKind::use, &read_settings<kUse>},
    {"shield", ItemActionKind::shield, &read_settings<kShield>},
    {"grappling", ItemActionKind::grappling, &read_settings<kGrappling>},
    {"hat", ItemActionKind::hat, &read_no_settings},
    {"suicide", ItemActionKind::suicide, &read_settings<kSuicide>},
};

}  // namespace

// Looks up the kind first and lets that kind's reader do the rest with the same prefix. A returned
// failure concerns this one action, whereas ItemSettingsFatal from a strict setting passes through
// uncaught, so callers have to expect both.
Expected<ItemAction> read_item_action_config(const Config& config, std::string_view prefix) {
  auto type_text = config.get_string(std::string(prefix) + ".type");
  if (!type_text) return fail(type_text.error());
  const std::string lowered = lower_ascii(*type_text);
  const auto* row = std::find_if(std::begin(kActionKinds), std::end(kActionKinds),
                                 [&](const ActionKindRow& r) { return r.type == lowered; });
  // An unknown type is reported as the prefix not being found; the message does not contain the
  // type text.
  if (row == std::end(kActionKinds)) return fail(not_found(std::string(prefix)));
  auto settings = row->read(config, prefix);
  if (!settings) return fail(settings.error());
  // The kind is stored beside the settings because several kinds share a settings type, as
  // "repair" and "break" do with ToolAction.
  return ItemAction(row->kind, std::move(*settings));
}

}  // namespace velmoran::modules::inventory

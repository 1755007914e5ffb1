#include "modules/inventory/items_database.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/command_line.h"
#include "core/argconfig/config_json.h"
#include "core/argconfig/config_loader.h"
#include "core/argconfig/settings_reader.h"
#include "modules/tags/settings.h"
#include "utils/log.h"
#include "utils/panic.h"

namespace velmoran::modules::inventory {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::inventory::database";

constexpr std::array<ItemType, 6> kCrateAndKeyKinds = {item::BronzeCrate, item::SilverCrate, item::GoldenCrate,
                                                       item::BronzeKey,   item::SilverKey,   item::GoldenKey};

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

constexpr std::pair<std::string_view, ItemActionKind> kActionKindNames[] = {
    {"none", ItemActionKind::none},
    {"meleeweapon", ItemActionKind::meleeweapon},
    {"rangedweapon", ItemActionKind::rangedweapon},
    {"triplebulletweapon", ItemActionKind::triplebulletweapon},
    {"throwingweapon", ItemActionKind::throwingweapon},
    {"sprayweapon", ItemActionKind::sprayweapon},
    {"repair", ItemActionKind::repair},
    {"break", ItemActionKind::break_item},
    {"open", ItemActionKind::open},
    {"aoehealweapon", ItemActionKind::aoehealweapon},
    {"spawn", ItemActionKind::spawn},
    {"use", ItemActionKind::use},
    {"shield", ItemActionKind::shield},
    {"grappling", ItemActionKind::grappling},
    {"hat", ItemActionKind::hat},
    {"suicide", ItemActionKind::suicide},
};

// Reads the keys of one action under its prefix in the order the calls come.
// The first required key that fails records its error; every later read is
// skipped, so the error names the first failing key.
class ActionReader {
 public:
  ActionReader(const Config& config, std::string_view prefix) : config_(config), prefix_(prefix) {}

  const std::optional<std::string>& error() const { return error_; }
  std::string key(std::string_view suffix) const { return prefix_ + std::string(suffix); }

  void f32(std::string_view suffix, float& out) { take(config_.get_f32(key(suffix)), out); }
  void f64(std::string_view suffix, double& out) { take(config_.get_f64(key(suffix)), out); }
  void boolean(std::string_view suffix, bool& out) { take(config_.get_bool(key(suffix)), out); }
  void text(std::string_view suffix, std::string& out) { take(config_.get_string(key(suffix)), out); }

  // Defaults: a failing read keeps `fallback`.
  void f32_or(std::string_view suffix, float& out, float fallback) {
    if (!error_) out = config_.get_f32(key(suffix)).value_or(fallback);
  }
  void f64_or(std::string_view suffix, double& out, double fallback) {
    if (!error_) out = config_.get_f64(key(suffix)).value_or(fallback);
  }
  void bool_or(std::string_view suffix, bool& out, bool fallback) {
    if (!error_) out = config_.get_bool(key(suffix)).value_or(fallback);
  }

  // An enumeration named by text: a text naming no value fails with the key.
  template <class T, class Parse>
  void named(std::string_view suffix, T& out, Parse parse) {
    if (error_) return;
    const std::string k = key(suffix);
    auto text = config_.get_string(k);
    if (!text) {
      error_ = text.error();
      return;
    }
    const std::optional<T> value = parse(lower_ascii(*text));
    if (!value) {
      error_ = k;
      return;
    }
    out = *value;
  }

  void hand_type(HandType& out) {
    named(".hand_type", out, [](const std::string& t) -> std::optional<HandType> {
      if (t == "onehanded") return HandType::onehanded;
      if (t == "twohanded") return HandType::twohanded;
      return std::nullopt;
    });
  }
  void key_type(KeyType& out) {
    named(".key_type", out, [](const std::string& t) -> std::optional<KeyType> {
      if (t == "bronze") return KeyType::bronze;
      if (t == "silver") return KeyType::silver;
      if (t == "golden") return KeyType::golden;
      if (t == "scissors") return KeyType::scissors;
      return std::nullopt;
    });
  }
  void entity_type(std::string_view suffix, entities::EntityType& out) {
    named(suffix, out, [](const std::string& t) -> std::optional<entities::EntityType> {
      if (auto type = entities::parse_entity_type(t)) return *type;
      return std::nullopt;
    });
  }
  void damage_kind(std::string_view suffix, DamageKind& out) {
    named(suffix, out, [](const std::string& t) -> std::optional<DamageKind> {
      if (auto kind = damage::parse_damage_kind(t)) return *kind;
      return std::nullopt;
    });
  }
  void item_type_required(std::string_view suffix, ItemType& out) {
    take(get_item_type_setting(config_, key(suffix)), out);
  }
  void item_type_optional(std::string_view suffix, ItemType& out) {
    take(read_optional_item_type(config_, key(suffix)), out);
  }

  // A list of entity kind names. A missing key or a list that is no list of
  // texts fails the item; with `fatal_names` a name that is no kind stops
  // the process, otherwise it fails the item.
  void entity_list(std::string_view suffix, std::vector<entities::EntityType>& out, bool fatal_names) {
    if (error_) return;
    const std::string k = key(suffix);
    auto names = settings::get_string_list(config_, k);
    if (!names) {
      error_ = names.error();
      return;
    }
    out.clear();
    for (const std::string& name : *names) {
      auto type = entities::parse_entity_type(name);
      if (!type) {
        if (fatal_names) throw ItemSettingsFatal(std::string(kUnwrapFailure) + ": " + k + ": \"" + name + "\" no match");
        error_ = k;
        return;
      }
      out.push_back(*type);
    }
  }

  // A required list of tag names; a name that is no tag stops the process.
  void tag_list_required(std::string_view suffix, std::vector<tags::Tag>& out) {
    if (error_) return;
    const std::string k = key(suffix);
    try {
      take(tags::read_tag_list_setting(config_, k), out);
    } catch (const settings::SettingsError& e) {
      throw ItemSettingsFatal(std::string(kUnwrapFailure) + ": " + e.what());
    }
  }

  // A list of tag names; anything wrong with it leaves the list empty.
  void tag_list_or_empty(std::string_view suffix, std::vector<tags::Tag>& out) {
    if (error_) return;
    out.clear();
    try {
      if (auto list = tags::read_tag_list_setting(config_, key(suffix))) out = std::move(*list);
    } catch (const settings::SettingsError&) {
      out.clear();
    }
  }

  // A table from tag name to multiplier; missing or malformed is empty, a
  // name that is no tag stops the process.
  void tag_multipliers(std::string_view suffix, tags::TagMultipliers& out) {
    if (error_) return;
    out.clear();
    try {
      if (auto table = tags::read_tag_multiplier_table(config_, key(suffix))) out = std::move(*table);
    } catch (const settings::SettingsError& e) {
      throw ItemSettingsFatal(std::string(kUnwrapFailure) + ": " + e.what());
    }
  }

  // A table from damage-kind name to multiplier; anything wrong with it
  // (missing, not a table of numbers, one name that is no damage kind) is empty.
  void damage_kind_multipliers_or_empty(std::string_view suffix, DamageKindMultipliers& out) {
    if (error_) return;
    out.clear();
    const ConfigNode* table = config_.node(key(suffix));
    if (table == nullptr) return;
    if (auto read = read_damage_kind_table(*table)) out = std::move(*read);
  }

  void armor(Armor& out) {
    if (error_) return;
    const std::string k = key(".armor");
    const ConfigNode* node = config_.node(k);
    if (node == nullptr) {
      error_ = "configuration property \"" + k + "\" not found";
      return;
    }
    auto read = read_armor(node->value);
    if (!read) {
      error_ = k + ": " + read.error();
      return;
    }
    out = std::move(*read);
  }

  void args(std::string_view suffix, ActionArgs& out) {
    if (error_) return;
    const ConfigNode* node = config_.node(key(suffix));
    out = node != nullptr && node->kind() != ConfigNode::Kind::nil ? std::make_shared<const ConfigNode>(*node) : nullptr;
  }

  // {chance, action, args}; anything missing or malformed is no action.
  void chance_action(std::string_view suffix, std::optional<actions::FreeFormChanceAction>& out) {
    if (error_) return;
    out.reset();
    const ConfigNode* node = config_.node(key(suffix));
    if (node == nullptr || !node->is_table()) return;
    const ConfigNode* chance = node->child("chance");
    const ConfigNode* action = node->child("action");
    const ConfigNode* arguments = node->child("args");
    if (chance == nullptr || action == nullptr || arguments == nullptr) return;
    const auto chance_value = json_to_f64(chance->value);
    if (!chance_value || action->kind() != ConfigNode::Kind::text) return;
    out = actions::FreeFormChanceAction{
        .chance = static_cast<float>(*chance_value),
        .action = action->value.get<std::string>(),
        .args = arguments->kind() == ConfigNode::Kind::nil ? nullptr : std::make_shared<const ConfigNode>(*arguments),
    };
  }

  void use_effect(std::string_view suffix, UseEffect& out) {
    if (error_) return;
    out = UseEffect::none;
    auto text = config_.get_string(key(suffix));
    if (!text) return;
    const std::string t = lower_ascii(*text);
    if (t == "charge") out = UseEffect::charge;
    if (t == "teleport") out = UseEffect::teleport;
    if (t == "sacrificeaffect") out = UseEffect::sacrificeaffect;
    if (t == "sacrificeproduce") out = UseEffect::sacrificeproduce;
  }

 private:
  template <class T, class U>
  void take(Expected<T> value, U& out) {
    if (error_) return;
    if (!value) {
      error_ = value.error();
      return;
    }
    out = std::move(*value);
  }

  static std::optional<DamageKindMultipliers> read_damage_kind_table(const ConfigNode& table) {
    if (!table.is_table()) return std::nullopt;
    DamageKindMultipliers out;
    for (const auto& [name, entry] : table.entries) {
      const auto kind = damage::parse_damage_kind(name);
      const auto value = json_to_f64(entry.value);
      if (!kind || !value) return std::nullopt;
      out[*kind] = static_cast<float>(*value);
    }
    return out;
  }

  static Expected<float> number(const nlohmann::json& value, std::string_view field) {
    if (!value.is_number()) return fail("invalid type for field `" + std::string(field) + "`, expected f32");
    return static_cast<float>(value.get<double>());
  }

  static Expected<DamageKindMultipliers> resist_map(const nlohmann::json& value) {
    if (!value.is_object()) return fail("invalid type for field `custom_resist`, expected a map");
    DamageKindMultipliers out;
    for (const auto& [name, entry] : value.items()) {
      const auto kind = damage::parse_damage_kind(name);
      if (!kind) return fail("unknown damage kind `" + name + "` in field `custom_resist`");
      auto number_value = number(entry, "custom_resist");
      if (!number_value) return fail(number_value.error());
      out[*kind] = std::clamp(*number_value, 0.0f, 1.0f);
    }
    return out;
  }

  // A map with absorb, resist and custom_resist (other keys ignored) or a
  // list of the three values in that order.
  static Expected<Armor> read_armor(const nlohmann::json& value) {
    const nlohmann::json* fields[3] = {nullptr, nullptr, nullptr};
    constexpr std::string_view kFields[3] = {"absorb", "resist", "custom_resist"};
    if (value.is_object()) {
      for (std::size_t i = 0; i < 3; ++i) {
        const auto found = value.find(std::string(kFields[i]));
        if (found == value.end()) return fail("missing field `" + std::string(kFields[i]) + "`");
        fields[i] = &*found;
      }
    } else if (value.is_array()) {
      if (value.size() != 3) return fail("invalid length " + std::to_string(value.size()) + ", expected struct Armor with 3 elements");
      for (std::size_t i = 0; i < 3; ++i) fields[i] = &value[i];
    } else {
      return fail("invalid type, expected struct Armor");
    }
    Armor armor;
    auto absorb = number(*fields[0], kFields[0]);
    if (!absorb) return fail(absorb.error());
    auto resist = number(*fields[1], kFields[1]);
    if (!resist) return fail(resist.error());
    auto custom = resist_map(*fields[2]);
    if (!custom) return fail(custom.error());
    armor.absorb = std::max(*absorb, 0.0f);
    armor.resist = std::clamp(*resist, 0.0f, 1.0f);
    armor.custom_resist = std::move(*custom);
    return armor;
  }

  const Config& config_;
  std::string prefix_;
  std::optional<std::string> error_;
};

ItemAction::Settings read_settings(ActionReader& r, ItemActionKind kind) {
  switch (kind) {
    case ItemActionKind::none:
    case ItemActionKind::hat:
      return std::monostate{};
    case ItemActionKind::meleeweapon: {
      MeleeWeaponAction a;
      r.hand_type(a.hand_type);
      r.f32(".distance", a.distance);
      r.f32(".ai_distance_mul", a.ai_distance_mul);
      r.f32(".stamina", a.stamina);
      r.f64(".pre_timeout", a.pre_timeout);
      r.f64(".post_timeout", a.post_timeout);
      r.f32(".attack_angle", a.attack_angle);
      r.f32(".damage", a.damage);
      r.f32(".power", a.power);
      r.f32(".push", a.push);
      r.boolean(".redirect", a.redirect);
      r.tag_multipliers(".tag_mul", a.tag_mul);
      r.tag_multipliers(".gathering", a.gathering);
      r.boolean(".make_fire", a.make_fire);
      r.bool_or(".block_mirror", a.block_mirror, false);
      r.f32_or(".critical_chance", a.critical_chance, 0.0f);
      r.f32(".ignore_shield_chance", a.ignore_shield_chance);
      r.f32(".dodge", a.dodge);
      r.damage_kind(".tag", a.tag);
      r.f32(".weight", a.weight);
      r.chance_action(".action", a.action);
      return a;
    }
    case ItemActionKind::rangedweapon: {
      RangedWeaponAction a;
      r.hand_type(a.hand_type);
      r.f32(".distance", a.distance);
      r.f32(".ai_distance_mul", a.ai_distance_mul);
      r.boolean(".ai_use_predicted_transform", a.ai_use_predicted_transform);
      r.f32(".stamina", a.stamina);
      r.f64(".pre_timeout", a.pre_timeout);
      r.f64(".post_timeout", a.post_timeout);
      r.f32(".damage", a.damage);
      r.item_type_optional(".bullet_item_type", a.bullet_item_type);
      r.entity_type(".bullet_entity_type", a.bullet_entity_type);
      r.f32(".bullet_offset", a.bullet_offset);
      r.f32(".bullet_speed", a.bullet_speed);
      r.f32_or(".critical_chance", a.critical_chance, 0.0f);
      r.f32(".push", a.push);
      r.f32(".weight", a.weight);
      r.boolean(".make_fire", a.make_fire);
      r.f32(".ignore_shield_chance", a.ignore_shield_chance);
      r.boolean(".allow_redirect", a.allow_redirect);
      r.damage_kind(".tag", a.tag);
      r.entity_list(".ignore_types", a.ignore_types, false);
      r.tag_list_or_empty(".passthrough_tags", a.passthrough_tags);
      r.tag_multipliers(".tag_mul", a.tag_mul);
      return a;
    }
    case ItemActionKind::triplebulletweapon: {
      TripleBulletWeaponAction a;
      r.hand_type(a.hand_type);
      r.f32(".distance", a.distance);
      r.f32(".ai_distance_mul", a.ai_distance_mul);
      r.f32(".stamina", a.stamina);
      r.f64(".pre_timeout", a.pre_timeout);
      r.f64(".post_timeout", a.post_timeout);
      r.f32(".damage", a.damage);
      r.item_type_required(".bullet_item_type", a.bullet_item_type);
      r.entity_type(".bullet_entity_type", a.bullet_entity_type);
      r.f32(".bullet_offset", a.bullet_offset);
      r.f32(".bullet_speed", a.bullet_speed);
      r.f32(".push", a.push);
      r.boolean(".make_fire", a.make_fire);
      r.f32_or(".critical_chance", a.critical_chance, 0.0f);
      r.f32(".ignore_shield_chance", a.ignore_shield_chance);
      r.boolean(".allow_redirect", a.allow_redirect);
      r.damage_kind(".tag", a.tag);
      r.tag_multipliers(".tag_mul", a.tag_mul);
      return a;
    }
    case ItemActionKind::throwingweapon: {
      ThrowingWeaponAction a;
      r.hand_type(a.hand_type);
      r.f32(".distance", a.distance);
      r.f32(".stamina", a.stamina);
      r.f64(".pre_timeout", a.pre_timeout);
      r.f64(".post_timeout", a.post_timeout);
      r.f32(".damage", a.damage);
      r.entity_type(".bullet_entity_type", a.bullet_entity_type);
      r.f32(".bullet_offset", a.bullet_offset);
      r.f32(".bullet_speed", a.bullet_speed);
      r.f32(".push", a.push);
      r.f32(".weight", a.weight);
      r.boolean(".make_fire", a.make_fire);
      r.f32_or(".critical_chance", a.critical_chance, 0.0f);
      r.f32(".ignore_shield_chance", a.ignore_shield_chance);
      r.boolean(".allow_redirect", a.allow_redirect);
      r.damage_kind(".tag", a.tag);
      r.tag_multipliers(".tag_mul", a.tag_mul);
      r.tag_list_or_empty(".passthrough_tags", a.passthrough_tags);
      return a;
    }
    case ItemActionKind::sprayweapon: {
      SprayWeaponAction a;
      r.hand_type(a.hand_type);
      r.f32(".distance", a.distance);
      r.f64(".pre_timeout", a.pre_timeout);
      r.f64(".post_timeout", a.post_timeout);
      r.f32(".attack_angle", a.attack_angle);
      return a;
    }
    case ItemActionKind::repair:
    case ItemActionKind::break_item: {
      ToolAction a;
      r.hand_type(a.hand_type);
      r.f32(".distance", a.distance);
      r.f32(".stamina", a.stamina);
      r.f64(".pre_timeout", a.pre_timeout);
      r.f64(".post_timeout", a.post_timeout);
      r.f32(".attack_angle", a.attack_angle);
      r.f32(kind == ItemActionKind::repair ? ".damage" : ".chance", a.amount);
      return a;
    }
    case ItemActionKind::open: {
      OpenAction a;
      r.hand_type(a.hand_type);
      r.f32(".distance", a.distance);
      r.f64(".pre_timeout", a.pre_timeout);
      r.f64(".post_timeout", a.post_timeout);
      r.f32(".attack_angle", a.attack_angle);
      r.key_type(a.key_type);
      return a;
    }
    case ItemActionKind::aoehealweapon: {
      AoeHealWeaponAction a;
      r.hand_type(a.hand_type);
      r.f32(".distance", a.distance);
      r.f32(".stamina", a.stamina);
      r.f64(".pre_timeout", a.pre_timeout);
      r.f64(".post_timeout", a.post_timeout);
      r.f32(".health", a.health);
      r.damage_kind(".tag", a.tag);
      return a;
    }
    case ItemActionKind::spawn: {
      SpawnAction a;
      r.entity_type(".entity_type", a.entity_type);
      r.f32(".offset", a.offset);
      r.entity_list(".ignore_types", a.ignore_types, true);
      r.tag_list_required(".ignore_tags", a.ignore_tags);
      r.tag_list_required(".friend_ignore_tags", a.friend_ignore_tags);
      return a;
    }
    case ItemActionKind::use: {
      UseAction a;
      r.text(".action", a.action);
      r.args(".args", a.args);
      r.f64(".pre_timeout", a.pre_timeout);
      r.use_effect(".effect.name", a.effect);
      r.f64_or(".effect.interval", a.effect_interval, 1.0);
      r.f64_or(".animation.interval", a.animation_interval, 2.0);
      return a;
    }
    case ItemActionKind::shield: {
      ShieldAction a;
      r.hand_type(a.hand_type);
      r.armor(a.armor);
      r.f32(".push", a.push);
      r.damage_kind_multipliers_or_empty(".tag_mul", a.tag_mul);
      return a;
    }
    case ItemActionKind::grappling: {
      GrapplingAction a;
      r.hand_type(a.hand_type);
      r.f32(".distance", a.distance);
      r.f32(".stamina", a.stamina);
      r.f64(".pre_timeout", a.pre_timeout);
      r.f64(".post_timeout", a.post_timeout);
      r.entity_type(".bullet_entity_type", a.bullet_entity_type);
      r.f32(".bullet_offset", a.bullet_offset);
      r.f32(".bullet_speed", a.bullet_speed);
      r.f32(".weight", a.weight);
      r.f32(".damage", a.damage);
      r.boolean(".allow_redirect", a.allow_redirect);
      r.f32(".min_joint_distance", a.min_joint_distance);
      r.f32(".break_joint_distance", a.break_joint_distance);
      r.f32(".max_joint_acceleration", a.max_joint_acceleration);
      r.f32(".stamina_pulse_timeout", a.stamina_pulse_timeout);
      r.f32(".stamina_pulse_value", a.stamina_pulse_value);
      r.f32(".joint_power", a.joint_power);
      return a;
    }
    case ItemActionKind::suicide: {
      SuicideAction a;
      r.f32(".distance", a.distance);
      r.f64(".pre_timeout", a.pre_timeout);
      r.f64(".post_timeout", a.post_timeout);
      return a;
    }
  }
  return std::monostate{};
}

// The command line's --override values and --config-dir, read again from the
// process's own arguments. Arguments that do not parse (a test runner's own
// flags) give the plain settings folder.
std::pair<std::optional<std::vector<std::string>>, std::optional<std::string>> command_line_sources() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < raw.size()) {
    const std::size_t end = raw.find('\0', start);
    args.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  auto parsed = parse_command_line(args, process_environment());
  if (!parsed) {
    VLOG_INFO(kLogTarget, "The items database reads the plain settings folder: the command line did not parse");
    return {std::nullopt, std::nullopt};
  }
  std::optional<std::vector<std::string>> overrides;
  if (parsed->present("override")) overrides = parsed->values("override");
  return {overrides, parsed->value("config_dir")};
}

ItemsDatabase build_process_database() {
  const auto [overrides, config_dir] = command_line_sources();
  auto config = load_configuration(overrides, config_dir);
  if (!config) panic(std::string(kUnwrapFailure) + ": " + config.error());
  auto database = load_items_database(*config);
  if (!database) panic(database.error());
  VLOG_INFO(kLogTarget, "Items database loaded: {} item records", database->records.size());
  return std::move(*database);
}

[[noreturn]] void missing_record(ItemType type) {
  panic("The items database has no record for item kind " + std::to_string(type) + " (" +
        std::string(item_type_name(record_kind_of(type))) + ")");
}

}  // namespace

bool is_crate_or_key_kind(ItemType type) {
  return std::find(kCrateAndKeyKinds.begin(), kCrateAndKeyKinds.end(), type) != kCrateAndKeyKinds.end();
}

ItemType record_kind_of(ItemType type) { return is_crate_or_key_kind(type) ? item::Log : type; }

Expected<ItemAction> read_item_action_config(const Config& config, std::string_view prefix) {
  const std::string type_key = std::string(prefix) + ".type";
  auto type_text = config.get_string(type_key);
  if (!type_text) return fail(type_text.error());
  const std::string lowered = lower_ascii(*type_text);
  const auto found = std::find_if(std::begin(kActionKindNames), std::end(kActionKindNames),
                                  [&](const auto& row) { return row.first == lowered; });
  if (found == std::end(kActionKindNames)) {
    return fail("configuration property \"" + std::string(prefix) + "\" not found");
  }
  ActionReader reader(config, prefix);
  ItemAction action{.kind = found->second, .settings = read_settings(reader, found->second)};
  if (reader.error()) return fail(*reader.error());
  return action;
}

Expected<ItemInfo> read_item_config(const Config& config, std::string_view prefix) {
  const std::string p(prefix);
  ItemInfo info;
  auto stack = config.get_uint(p + ".stack");
  if (!stack) return fail(stack.error());
  info.stack = *stack;
  info.personal = config.get_bool(p + ".personal").value_or(false);
  auto weight = config.get_f64(p + ".weight");
  if (!weight) return fail(weight.error());
  info.weight = static_cast<float>(*weight);
  info.repair_price = settings::get_i32(config, p + ".repair_price").value_or(0);
  info.durability = settings::get_i32(config, p + ".durability").value_or(-1);
  info.has_durability = info.durability >= 0;
  auto type = get_item_type_setting(config, p + ".item_type");
  if (!type) return fail(type.error());
  info.item_type = *type;
  auto action = read_item_action_config(config, p + ".item_action");
  if (!action) return fail(action.error());
  info.item_action = std::move(*action);
  return info;
}

Expected<ItemsDatabase> load_items_database(const Config& config) {
  const ConfigNode* items = config.node("items");
  if (items == nullptr || !items->is_table()) return fail("No items table found");
  ItemsDatabase database;
  for (const auto& [section, node] : items->entries) {
    Expected<ItemInfo> info = fail("");
    try {
      info = read_item_config(config, "items." + section);
    } catch (const ItemSettingsFatal& e) {
      return fail(e.what());
    }
    if (!info) return fail("Can't parse item: " + section + ", err: " + info.error());
    const ItemType type = info->item_type;
    database.records.insert_or_assign(type, std::move(*info));
  }
  return database;
}

const ItemsDatabase& items_database() {
  static const ItemsDatabase database = build_process_database();
  return database;
}

const ItemInfo* find_item_info(const ItemsDatabase& database, ItemType type) {
  const auto found = database.records.find(record_kind_of(type));
  return found == database.records.end() ? nullptr : &found->second;
}

const ItemInfo& item_info(const ItemsDatabase& database, ItemType type) {
  const ItemInfo* info = find_item_info(database, type);
  if (info == nullptr) missing_record(type);
  return *info;
}

ItemInfo item_info_cloned(const ItemsDatabase& database, ItemType type) {
  ItemInfo copy = item_info(database, type);
  copy.item_type = type;
  return copy;
}

std::optional<ItemInfo> find_item_record_in(const ItemsDatabase& database, ItemType type) {
  const ItemInfo* info = find_item_info(database, type);
  if (info == nullptr) return std::nullopt;
  ItemInfo copy = *info;
  copy.item_type = type;
  return copy;
}

const ItemInfo& item_info(ItemType type) { return item_info(items_database(), type); }
ItemInfo item_info_cloned(ItemType type) { return item_info_cloned(items_database(), type); }

std::optional<ItemInfo> find_item_record(ItemType type) { return find_item_record_in(items_database(), type); }

}  // namespace velmoran::modules::inventory

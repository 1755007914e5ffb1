#pragma once
// An item kind's fixed properties as the items database holds them, and the
// record every item stack carries a copy of.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/argconfig/config.h"
#include "entities/kinds.h"
#include "modules/actions/components.h"
#include "modules/damage/damage_kind.h"
#include "modules/inventory/item_kinds.h"
#include "modules/tags/components.h"

namespace velmoran::modules::inventory {

// What holding and using an item does, in declaration order. The "break" kind
// is spelled break_item here.
enum class ItemActionKind : std::uint8_t {
  none,
  meleeweapon,
  rangedweapon,
  triplebulletweapon,
  throwingweapon,
  sprayweapon,
  repair,
  break_item,
  open,
  aoehealweapon,
  spawn,
  use,
  shield,
  grappling,
  hat,
  suicide,
};

enum class HandType : std::uint8_t { onehanded = 0, twohanded = 2 };

// The key that opens a crate (also the key type of an "open" action).
enum class KeyType : std::uint8_t { bronze = 0, silver = 1, golden = 2, scissors = 3 };

// What a "use" action shows while it runs; `none` stands for no effect.
enum class UseEffect : std::uint8_t { charge = 0, teleport = 1, sacrificeaffect = 2, sacrificeproduce = 3, none = 4 };

using damage::DamageKind;
using DamageKindMultipliers = std::unordered_map<DamageKind, float>;
// A native action's arguments as configured, shared between copies and never
// changed after reading; null is no arguments.
using ActionArgs = std::shared_ptr<const ConfigNode>;

struct MeleeWeaponAction {
  HandType hand_type = HandType::onehanded;
  float distance = 0, ai_distance_mul = 0, stamina = 0;
  double pre_timeout = 0, post_timeout = 0;
  float attack_angle = 0, damage = 0, power = 0, push = 0;
  bool redirect = false;
  tags::TagMultipliers tag_mul;
  tags::TagMultipliers gathering;
  bool make_fire = false;
  bool block_mirror = false;
  float critical_chance = 0, ignore_shield_chance = 0, dodge = 0;
  DamageKind tag = DamageKind::melee;
  float weight = 0;
  std::optional<actions::FreeFormChanceAction> action;
};

struct RangedWeaponAction {
  HandType hand_type = HandType::onehanded;
  float distance = 0, ai_distance_mul = 0;
  bool ai_use_predicted_transform = false;
  float stamina = 0;
  double pre_timeout = 0, post_timeout = 0;
  float damage = 0;
  ItemType bullet_item_type = kNoItem;
  entities::EntityType bullet_entity_type{};
  float bullet_offset = 0, bullet_speed = 0, critical_chance = 0, push = 0, weight = 0;
  bool make_fire = false;
  float ignore_shield_chance = 0;
  bool allow_redirect = false;
  DamageKind tag = DamageKind::range;
  std::vector<entities::EntityType> ignore_types;
  std::vector<tags::Tag> passthrough_tags;
  tags::TagMultipliers tag_mul;
};

struct TripleBulletWeaponAction {
  HandType hand_type = HandType::onehanded;
  float distance = 0, ai_distance_mul = 0, stamina = 0;
  double pre_timeout = 0, post_timeout = 0;
  float damage = 0;
  ItemType bullet_item_type = kNoItem;
  entities::EntityType bullet_entity_type{};
  float bullet_offset = 0, bullet_speed = 0, push = 0;
  bool make_fire = false;
  float critical_chance = 0, ignore_shield_chance = 0;
  bool allow_redirect = false;
  DamageKind tag = DamageKind::range;
  tags::TagMultipliers tag_mul;
};

struct ThrowingWeaponAction {
  HandType hand_type = HandType::onehanded;
  float distance = 0, stamina = 0;
  double pre_timeout = 0, post_timeout = 0;
  float damage = 0;
  entities::EntityType bullet_entity_type{};
  float bullet_offset = 0, bullet_speed = 0, push = 0, weight = 0;
  bool make_fire = false;
  float critical_chance = 0, ignore_shield_chance = 0;
  bool allow_redirect = false;
  DamageKind tag = DamageKind::range;
  tags::TagMultipliers tag_mul;
  std::vector<tags::Tag> passthrough_tags;
};

struct SprayWeaponAction {
  HandType hand_type = HandType::onehanded;
  float distance = 0;
  double pre_timeout = 0, post_timeout = 0;
  float attack_angle = 0;
};

// "repair" and "break": the last setting is `damage` for repair, `chance` for break.
struct ToolAction {
  HandType hand_type = HandType::onehanded;
  float distance = 0, stamina = 0;
  double pre_timeout = 0, post_timeout = 0;
  float attack_angle = 0;
  float amount = 0;
};

struct OpenAction {
  HandType hand_type = HandType::onehanded;
  float distance = 0;
  double pre_timeout = 0, post_timeout = 0;
  float attack_angle = 0;
  KeyType key_type = KeyType::bronze;
};

struct AoeHealWeaponAction {
  HandType hand_type = HandType::onehanded;
  float distance = 0, stamina = 0;
  double pre_timeout = 0, post_timeout = 0;
  float health = 0;
  DamageKind tag = DamageKind::melee;
};

struct SpawnAction {
  entities::EntityType entity_type{};
  float offset = 0;
  std::vector<entities::EntityType> ignore_types;
  std::vector<tags::Tag> ignore_tags;
  std::vector<tags::Tag> friend_ignore_tags;
};

struct UseAction {
  std::string action;  // the native action's name
  ActionArgs args;
  double pre_timeout = 0;
  UseEffect effect = UseEffect::none;
  double effect_interval = 1.0;
  double animation_interval = 2.0;
};

// A shield's armour: `absorb` at least 0, `resist` and every `custom_resist`
// value within 0 to 1.
struct Armor {
  float absorb = 0, resist = 0;
  DamageKindMultipliers custom_resist;
};

struct ShieldAction {
  HandType hand_type = HandType::onehanded;
  Armor armor;
  float push = 0;
  DamageKindMultipliers tag_mul;
};

struct GrapplingAction {
  HandType hand_type = HandType::onehanded;
  float distance = 0, stamina = 0;
  double pre_timeout = 0, post_timeout = 0;
  entities::EntityType bullet_entity_type{};
  float bullet_offset = 0, bullet_speed = 0, weight = 0, damage = 0;
  bool allow_redirect = false;
  float min_joint_distance = 0, break_joint_distance = 0, max_joint_acceleration = 0;
  float stamina_pulse_timeout = 0, stamina_pulse_value = 0, joint_power = 0;
};

struct SuicideAction {
  float distance = 0;
  double pre_timeout = 0, post_timeout = 0;
};

// The action of an item kind: its kind and that kind's settings ("none" and
// "hat" have none; "repair" and "break" share one record).
struct ItemAction {
  using Settings = std::variant<std::monostate, MeleeWeaponAction, RangedWeaponAction, TripleBulletWeaponAction,
                                ThrowingWeaponAction, SprayWeaponAction, ToolAction, OpenAction, AoeHealWeaponAction,
                                SpawnAction, UseAction, ShieldAction, GrapplingAction, SuicideAction>;

  // The special members are defined in item_info.cpp: the variant's copy,
  // move and destruction code is then compiled once, not in every file that
  // copies an item record.
  ItemAction();
  ItemAction(ItemActionKind kind, Settings settings);
  ItemAction(const ItemAction& other);
  ItemAction(ItemAction&& other) noexcept(std::is_nothrow_move_constructible_v<Settings>);
  ItemAction& operator=(const ItemAction& other);
  ItemAction& operator=(ItemAction&& other) noexcept(std::is_nothrow_move_assignable_v<Settings>);
  ~ItemAction();

  ItemActionKind kind = ItemActionKind::none;
  Settings settings;

  // The settings when the action holds this record, else nullptr.
  template <class T>
  const T* get() const {
    return std::get_if<T>(&settings);
  }
};

// One item kind's record. Stacks keep their own copy, so `durability` is the
// stack's current durability.
struct ItemInfo {
  std::uint64_t stack = 0;  // most items one slot may hold
  bool personal = false;
  float weight = 0.0f;
  std::int32_t repair_price = 0;
  std::int32_t durability = -1;  // -1: the kind wears out never
  bool has_durability = false;   // durability >= 0
  ItemType item_type = kNoItem;
  ItemAction item_action;
};

}  // namespace velmoran::modules::inventory

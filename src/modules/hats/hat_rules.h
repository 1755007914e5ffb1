#pragma once
// What each hat does to the hits its wearer takes and deals, as one table
// indexed by item kind. The damage filters fill the columns they apply from
// the settings when they are built and then look a hat up once per hit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "modules/inventory/components.h"
#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::hats {

using inventory::ItemType;

// What a hat does to a hit its wearer takes.
enum class HatDefence : std::uint8_t {
  none,
  scale_damage,         // damage x factor (bone hat)
  mirror,               // a share of the hit goes back to the attacker (spike, cactus)
  fireproof_mirror,     // fire hits deal nothing, then a share goes back (flower cactus)
  scale_from_enemies,   // damage and power x factor when the attacker is an enemy (monster hunter)
  scale_ranged_damage,  // damage x factor for ranged hits (harlequin)
};

// What a hat does to a hit its wearer deals.
enum class HatOffence : std::uint8_t {
  none,
  heal_from_characters,  // the wearer wins back a share of what it deals to characters (vampire)
  scale,                 // damage and power x factor (bear)
  scale_hand,            // bare-hand hits: damage and power x factor, push + push_add (harley wig)
  scale_on_enemies,      // damage and power x factor on enemies (monster hunter)
  rage,                  // more damage the more the wearer is hurt (rage hat)
  scale_polar_weapons,   // polar sword and bow: damage and power x factor (polar hat)
};

struct HatRule {
  HatDefence defence = HatDefence::none;
  HatOffence offence = HatOffence::none;
  float defence_factor = 0.0f;
  float offence_factor = 0.0f;
  float push_add = 0.0f;
  float critical_bonus = 0.0f;  // added to the critical chance of the wearer's hits
};

class HatRules {
 public:
  // Every kind's row, and the row of an empty hat slot, start as "does nothing".
  HatRule& operator[](ItemType kind) { return rows_[row_of(kind)]; }
  const HatRule& operator[](ItemType kind) const { return rows_[row_of(kind)]; }

 private:
  // Numbers past the last kind share the "no item" row.
  static std::size_t row_of(ItemType kind) { return kind <= inventory::kNoItem ? kind : inventory::kNoItem; }

  std::array<HatRule, inventory::kNoItem + 1> rows_{};
};

// The kind of the stack in the hat slot; none for an empty slot.
inline std::optional<ItemType> worn_hat(const inventory::InventoryComponent& inventory) {
  const auto& stack = inventory.hat_slot.value.stack;
  if (!stack) return std::nullopt;
  return stack->kind();
}

}  // namespace velmoran::modules::hats

#pragma once
// What each shield kind does beyond its armour, one row per item kind, filled
// once when the shield filter is built: the share of a hit the spiked shields
// send back, the daemon shield's chance to set the attacker on fire, and how
// easily a hit goes through the shield.
#include <array>
#include <cstddef>

#include "core/argconfig/config.h"
#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::shield {

struct ShieldRule {
  // Sends `mirror_share` of each hit back to the attacker (after the armour).
  bool mirrors = false;
  float mirror_share = 0.0f;
  // Answers each hit, with `fire_chance`, with a hit that sets the attacker on fire.
  bool burns = false;
  float fire_chance = 0.0f;
  // Factor on a hit's chance to go through the shield.
  float pierce_factor = 1.0f;
  // No hit goes through.
  bool never_pierced = false;
};

class ShieldRules {
 public:
  // Reads shields.spikeshield.mirror_damage, shields.cactusshield.mirror_damage,
  // shields.nightmareshield.mirror_damage and shields.daemonshield.fire_chance
  // in that order (a missing key is 0, with a warning).
  explicit ShieldRules(const Config& config);

  // Every number, no-item (345) included, has a row; kinds without rules of
  // their own have the default one.
  const ShieldRule& operator[](inventory::ItemType kind) const {
    return rules_[kind < rules_.size() ? kind : inventory::kNoItem];
  }

 private:
  std::array<ShieldRule, static_cast<std::size_t>(inventory::kNoItem) + 1> rules_{};
};

}  // namespace velmoran::modules::shield

/*
 * Fills the table of shield rules from four settings and a few fixed values; kinds not named here
 * keep the defaults of ShieldRule.
 */
#include "modules/shield/rules.h"

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::shield {

ShieldRules::ShieldRules(const Config& config) {
  namespace item = inventory::item;
  const auto mirror = [&](inventory::ItemType kind, std::string_view key) {
    rules_[kind].mirrors = true;
    rules_[kind].mirror_share = settings::tuning_f32(config, key);
  };
  mirror(item::SpikeShield, "shields.spikeshield.mirror_damage");
  mirror(item::CactusShield, "shields.cactusshield.mirror_damage");
  mirror(item::NightmareShield, "shields.nightmareshield.mirror_damage");
  rules_[item::DaemonShield].burns = true;
  rules_[item::DaemonShield].fire_chance = settings::tuning_f32(config, "shields.daemonshield.fire_chance");
  // A hit with an ignore_shield_chance of 0.4 goes through this shield with a chance of 0.4 * 0.5
  // = 0.2.
  rules_[item::PolarShield].pierce_factor = 0.5f;
  rules_[item::IgnorePushShield].never_pierced = true;
}

}  // namespace velmoran::modules::shield

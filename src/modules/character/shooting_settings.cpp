/*
 * Reads the hat and stamina factors of ranged actions into plain records and picks the damage
 * factor for a worn hat. The readers return copies, so a later change to the config does not reach
 * a record already read.
 */
#include "modules/character/shooting_settings.h"

namespace velmoran::modules::character {

ShootingSettings read_shooting_settings(const Config& config) {
  ShootingSettings s;
  s.shooter_hat_damage = config.f32_or("hats.shooterhat.ranged_damage_increase", 0.0f);
  s.pink_shooter_hat_damage = config.f32_or("hats.pinkshooterhat.ranged_damage_increase", 0.0f);
  s.sniper_hat_speed = config.f32_or("hats.sniperhat.speed_increase", 0.0f);
  s.sniper_hat_distance = config.f32_or("hats.sniperhat.distance_increase", 0.0f);
  s.stamina = read_stamina_cost_multipliers(config);
  return s;
}

ThrowingSettings read_throwing_settings(const Config& config) {
  ThrowingSettings s;
  s.shooter_hat_damage = config.f32_or("hats.shooterhat.ranged_damage_increase", 0.0f);
  s.pink_shooter_hat_damage = config.f32_or("hats.pinkshooterhat.ranged_damage_increase", 0.0f);
  s.snowball_hat_damage = config.f32_or("hats.christmashat.snowball_damage_increase", 0.0f);
  s.stamina = read_stamina_cost_multipliers(config);
  return s;
}

// The four stamina keys are spelled out here instead of going through
// `read_stamina_cost_multipliers`. They match that reader's keys and defaults, so a change to one
// has to be made in both.
TransportShootingSettings read_transport_shooting_settings(const Config& config) {
  TransportShootingSettings s;
  s.stamina.skill = config.f32_or("skills.stamina.decrease_stamina_multiplier", 0.0f);
  s.shooter_hat_damage = config.f32_or("hats.shooterhat.ranged_damage_increase", 0.0f);
  s.pink_shooter_hat_damage = config.f32_or("hats.pinkshooterhat.ranged_damage_increase", 0.0f);
  s.stamina.buff = config.f32_or("buffs.stamina.decrease_stamina_multiplier", 0.0f);
  s.stamina.magic_hat = config.f32_or("hats.magichat.decrease_stamina_multiplier", 0.0f);
  s.stamina.eagle_hat = config.f32_or("hats.eaglehat.decrease_stamina_multiplier", 0.0f);
  return s;
}

// Takes the two factors rather than a record, so it works with each of the three settings types,
// which share no base.
float ranged_damage_hat_factor(float shooter_hat, float pink_shooter_hat, inventory::ItemType hat) {
  switch (hat) {
    case inventory::item::ShooterHat: return shooter_hat;
    case inventory::item::PinkShooterHat: return pink_shooter_hat;
    default: return 1.0f;
  }
}

}  // namespace velmoran::modules::character

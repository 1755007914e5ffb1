#pragma once
// The settings of the ranged actions on foot: the hat factors that change a
// shot's or a throw's projectile, and the stamina discounts of its cost. Each
// system reads its record once, when the dispatcher is built.
#include "core/argconfig/config.h"
#include "modules/character/rules.h"
#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::character {

// Absent or unreadable keys give 0: the factors multiply, so a hat whose key
// is missing makes its wearer's projectiles deal no damage.
struct ShootingSettings {
  float shooter_hat_damage = 0.0f;       // "hats.shooterhat.ranged_damage_increase"
  float pink_shooter_hat_damage = 0.0f;  // "hats.pinkshooterhat.ranged_damage_increase"
  float sniper_hat_speed = 0.0f;         // "hats.sniperhat.speed_increase"
  float sniper_hat_distance = 0.0f;      // "hats.sniperhat.distance_increase"
  StaminaCostMultipliers stamina;
};

ShootingSettings read_shooting_settings(const Config& config);

struct ThrowingSettings {
  float shooter_hat_damage = 0.0f;       // "hats.shooterhat.ranged_damage_increase"
  float pink_shooter_hat_damage = 0.0f;  // "hats.pinkshooterhat.ranged_damage_increase"
  float snowball_hat_damage = 0.0f;      // "hats.christmashat.snowball_damage_increase"
  StaminaCostMultipliers stamina;
};

ThrowingSettings read_throwing_settings(const Config& config);

// Shooting and throwing from a vehicle seat: the damage hats and the stamina
// discounts; no sniper or christmas hat counts there. Each of the two seat
// systems reads its own copy.
struct TransportShootingSettings {
  float shooter_hat_damage = 0.0f;       // "hats.shooterhat.ranged_damage_increase"
  float pink_shooter_hat_damage = 0.0f;  // "hats.pinkshooterhat.ranged_damage_increase"
  StaminaCostMultipliers stamina;
};

TransportShootingSettings read_transport_shooting_settings(const Config& config);

// The damage factor of the worn hat for a shot or a throw: the shooter hat's
// or the pink shooter hat's factor, else 1.
float ranged_damage_hat_factor(float shooter_hat, float pink_shooter_hat, inventory::ItemType hat);

}  // namespace velmoran::modules::character

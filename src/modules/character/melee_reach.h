#pragma once
// What a melee strike reaches, on foot and from a vehicle seat: a fan of rays
// in front of the attacker, or for an attack angle of kAllRoundAttackAngle
// or more every entity strictly within reach all round. The seat strike
// spreads its fan over a fifth of the weapon's angle.
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/inventory/item_info.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::character {

// From this attack angle on, a strike reaches all round instead of casting a fan.
inline constexpr float kAllRoundAttackAngle = 359.0f;
// Degrees between two rays of a melee fan.
inline constexpr float kMeleeFanStep = 10.0f;
// A strike from a seat fans over the weapon's angle divided by this.
inline constexpr float kSeatMeleeFanDivisor = 5.0f;

struct MeleeReach {
  // Where the attacker stands and which way it faces (radians).
  Vec2 origin;
  float rotation = 0.0f;
  // The radius of the attacker's own ball, added to the weapon's reach in a fan.
  float own_radius = 0.0f;
  // Degrees the fan spreads over: the weapon's attack angle on foot.
  float fan_angle = 0.0f;
};

// Fills `out` with what a strike of `melee` from `reach` meets, in the order
// of the query (a fan: sorted by entity). The attacker itself may be among
// them. Nothing is met without the physics world (a fan) or the spatial
// hash (all round).
void gather_melee_targets(const ecs::World& world, const inventory::MeleeWeaponAction& melee, const MeleeReach& reach,
                          std::vector<ecs::Entity>& out);

}  // namespace velmoran::modules::character

#pragma once
// Contact damage: what a touch of a hazard (spikes, cacti, electric walls,
// charging creatures, puddles) costs and how often a touching entity is hurt
// again.
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/actions/components.h"
#include "modules/damage/damage_kind.h"
#include "modules/tags/components.h"

namespace velmoran::modules::collisiondamage {

struct CollisionDamageComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // Carried by every hit; run for the hazard when the hit lands.
  std::optional<actions::FreeFormChanceAction> action;
  // Carried by every hit.
  tags::TagMultipliers tag_mul;
  // Countdown to the next periodic hit of everything touching, and its period.
  double timer = 1.0;
  double timeout = 1.0;
  // A newly touching entity that carries any of these gets no first-contact hit.
  std::vector<tags::Tag> ignore_tags;
  // Fire chance of first-contact hits (0 to 1).
  float fire_chance = 0.0f;
  float damage = 1.0f;
  // Share of the target's maximum health added to `damage`.
  float percent_damage = 0.0f;
  float push = 0.0f;
  // Facing sector: a touching entity is hurt only when the dot product of
  // the owner's facing (cos r, sin r) with the unit vector from the entity
  // to the owner lies strictly between the two bounds. The defaults admit
  // every direction; (-2, -0.5) admits only what stands within 60 degrees
  // of the facing. No setting changes them.
  float sector_low = -2.0f;
  float sector_high = 2.0f;
  // Kind of the periodic hits.
  damage::DamageKind tag = damage::DamageKind::collision;
  // Contact damage is dealt only while set; charging creatures switch it.
  bool enabled = true;

  // Entities hit since `timer` last ran out.
  std::unordered_set<ecs::Entity> hit_targets;
  // Entities in contact, once per touching pair.
  std::vector<ecs::Entity> touching;
  // Entities whose contact began since the last damage pass.
  std::vector<ecs::Entity> entered;
};

}  // namespace velmoran::modules::collisiondamage

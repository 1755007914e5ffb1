#pragma once
// Defence towers: standing structures that attack what comes near them. The
// six shooting towers search for a target and shoot it with their weapon
// item every reload; they differ only in their code, everything else (weapon,
// reload, whom they attack, how far they see) comes from their settings. The
// fire-watcher tower turns its nozzle and sprays what lies within its reach.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
// Whoever builds from the rows below sees the steps of their components.
#include "entities/prefab/structure_steps.h"
#include "modules/ai/components.h"
#include "modules/damage/components.h"
#include "modules/dropset/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/minimap/components.h"
#include "modules/physics/components.h"
#include "modules/regeneration/components.h"
#include "modules/tags/components.h"
#include "modules/tower/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// The components in the order the tower spawners insert them.
using ShootingTowerSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::minimap::MinimapComponent,
                modules::dropset::DropSetComponent, modules::tags::TagsComponent, modules::tower::TowerComponent,
                modules::ai::TargetSearchComponent>;
using ShootingTowerBundle = ShootingTowerSet::Bundle;

using FireTowerSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::minimap::MinimapComponent,
                modules::dropset::DropSetComponent, modules::tags::TagsComponent,
                modules::environment::FireTowerComponent>;
using FireTowerBundle = FireTowerSet::Bundle;

// The rows; every tower shows on the minimap as the structures' kind 16.
namespace towers {
inline constexpr prefab::Kind<ShootingTowerSet> kArcherTower{.code = EntityType::ArcherTower};
inline constexpr prefab::Kind<ShootingTowerSet> kStoneArcherTower{.code = EntityType::StoneArcherTower};
inline constexpr prefab::Kind<ShootingTowerSet> kSpiderTower{.code = EntityType::SpiderTower};
inline constexpr prefab::Kind<ShootingTowerSet> kSnowballTower{.code = EntityType::SnowballTower};
inline constexpr prefab::Kind<ShootingTowerSet> kFireballTower{.code = EntityType::FireballTower};
// Stands like a player structure and shoots its weapon's projectile.
inline constexpr prefab::Kind<ShootingTowerSet> kPhantomTower{.code = EntityType::PhantomTower};
inline constexpr prefab::Kind<FireTowerSet> kFireWatcherTower{.code = EntityType::FireWatcherTower};
}  // namespace towers

}  // namespace velmoran::entities

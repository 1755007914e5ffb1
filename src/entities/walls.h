#pragma once
// Walls: solid blocks the players build. Nine plain kinds differ only in
// their code and minimap entry; the ice wall is an ice object for the
// temperature system, the reflecting wall sends bullets back, and the cactus
// wall hurts whatever touches it and returns part of the damage it takes.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
// Whoever builds from the rows below sees the steps of their components.
#include "entities/prefab/structure_steps.h"
#include "modules/bullet/components.h"
#include "modules/collisiondamage/components.h"
#include "modules/damage/components.h"
#include "modules/dropset/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/minimap/components.h"
#include "modules/physics/components.h"
#include "modules/regeneration/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// The components in the order the wall spawners insert them.
using WallSet = prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent,
                            modules::health::HealthComponent, modules::regeneration::RegenerationComponent,
                            modules::physics::PhysicsComponent, modules::damage::DamageReceiverComponent,
                            modules::minimap::MinimapComponent, modules::dropset::DropSetComponent,
                            modules::tags::TagsComponent>;
using WallBundle = WallSet::Bundle;

using IceWallSet = prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent,
                               modules::health::HealthComponent, modules::regeneration::RegenerationComponent,
                               modules::physics::PhysicsComponent, modules::damage::DamageReceiverComponent,
                               modules::minimap::MinimapComponent, modules::dropset::DropSetComponent,
                               modules::environment::IceObjectComponent, modules::tags::TagsComponent>;
using IceWallBundle = IceWallSet::Bundle;

using ReflectWallSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::bullet::ReflectBulletComponent,
                modules::physics::PhysicsComponent, modules::damage::DamageReceiverComponent,
                modules::minimap::MinimapComponent, modules::dropset::DropSetComponent, modules::tags::TagsComponent>;
using ReflectWallBundle = ReflectWallSet::Bundle;

using CactusWallSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::collisiondamage::CollisionDamageComponent,
                modules::damage::MirrorDamageComponent, modules::minimap::MinimapComponent,
                modules::dropset::DropSetComponent, modules::tags::TagsComponent>;
using CactusWallBundle = CactusWallSet::Bundle;

// The rows. Plain walls show on the minimap in the cell that holds them, as
// the structures' kind 16; the premium wall under its own code; the gift box
// as an icon of its own at its exact position.
namespace walls {
inline constexpr prefab::Kind<WallSet> kWoodWall{.code = EntityType::WoodWall};
inline constexpr prefab::Kind<WallSet> kRockWall{.code = EntityType::RockWall};
inline constexpr prefab::Kind<WallSet> kGoldWall{.code = EntityType::GoldWall};
inline constexpr prefab::Kind<WallSet> kDiamondWall{.code = EntityType::DiamondWall};
inline constexpr prefab::Kind<WallSet> kDeadWall{.code = EntityType::DeadWall};
inline constexpr prefab::Kind<WallSet> kTimeriteWall{.code = EntityType::TimeriteWall};
inline constexpr prefab::Kind<WallSet> kHolidayTreeBuilding{.code = EntityType::HolidayTreeBuilding};
inline constexpr prefab::Kind<WallSet> kPremiumWall{.code = EntityType::PremiumWall,
                                                    .minimap = {.icon = entity_type_code(EntityType::PremiumWall)}};
inline constexpr prefab::Kind<WallSet> kGiftBox{
    .code = EntityType::GiftBox, .minimap = {.icon = entity_type_code(EntityType::GiftBox), .global = true}};
inline constexpr prefab::Kind<IceWallSet> kIceWall{.code = EntityType::IceWall};
inline constexpr prefab::Kind<ReflectWallSet> kReflectWall{.code = EntityType::ReflectWall};
inline constexpr prefab::Kind<CactusWallSet> kCactusWall{.code = EntityType::CactusWall};
}  // namespace walls

}  // namespace velmoran::entities

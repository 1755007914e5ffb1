#pragma once
// Projectiles: arrows, thrown knives and stars, balls, potions, grenades,
// hooks and boomerangs. Every kind is the same set of components; what makes
// one fly, spin, return or hit differently comes from its settings section,
// and what depends on the weapon or the shooter (damage, range, push, start
// point, direction, owner) is written by the launcher right after the factory
// has made the entity, at the world maintenance after the shot.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
// Whoever builds from the rows below sees the steps of their components.
#include "entities/prefab/projectile_steps.h"
#include "modules/bullet/components.h"
#include "modules/character/components.h"
#include "modules/id/components.h"
#include "modules/physics/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// The components in the order the spawners insert them. A projectile has no
// health, damage receiver, drop set or regeneration: it is never hit.
using ProjectileSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::bullet::BulletComponent,
                modules::character::SpeedComponent, modules::physics::PhysicsComponent, InitialPositionComponent,
                modules::tags::TagsComponent, modules::physics::PhysicsSyncTransformMarker>;
using ProjectileBundle = ProjectileSet::Bundle;

// Boomerangs are flown through their wanted velocity (the flight back to the
// owner, the spin), so they carry one at the end, all zero.
using BoomerangSet = prefab::SetOf<ProjectileSet, prefab::Set<modules::physics::VelocityComponent>>;
using BoomerangBundle = BoomerangSet::Bundle;

// The rows: only the code differs. A boomerang kind flies back only when its
// settings say ".bullet.movement_mode": "boomerang".
namespace projectiles {
inline constexpr prefab::Kind<ProjectileSet> kArrow{.code = EntityType::Arrow};
inline constexpr prefab::Kind<ProjectileSet> kFireball{.code = EntityType::Fireball};
inline constexpr prefab::Kind<ProjectileSet> kThrowingKnife{.code = EntityType::ThrowingKnife};
inline constexpr prefab::Kind<BoomerangSet> kBoomerang{.code = EntityType::Boomerang};
inline constexpr prefab::Kind<BoomerangSet> kDarkBoomerang{.code = EntityType::DarkBoomerang};
inline constexpr prefab::Kind<ProjectileSet> kDarkThrowingKnife{.code = EntityType::DarkThrowingKnife};
inline constexpr prefab::Kind<ProjectileSet> kSnowball{.code = EntityType::Snowball};
inline constexpr prefab::Kind<ProjectileSet> kMagicBall{.code = EntityType::MagicBall};
inline constexpr prefab::Kind<ProjectileSet> kSuriken{.code = EntityType::Suriken};
inline constexpr prefab::Kind<ProjectileSet> kWebBall{.code = EntityType::WebBall};
inline constexpr prefab::Kind<ProjectileSet> kHook{.code = EntityType::Hook};
inline constexpr prefab::Kind<ProjectileSet> kLollipop{.code = EntityType::Lollipop};
inline constexpr prefab::Kind<ProjectileSet> kIceBall{.code = EntityType::IceBall};
inline constexpr prefab::Kind<ProjectileSet> kCopperThrowingKnife{.code = EntityType::CopperThrowingKnife};
inline constexpr prefab::Kind<ProjectileSet> kBronzeThrowingKnife{.code = EntityType::BronzeThrowingKnife};
inline constexpr prefab::Kind<ProjectileSet> kGeistedRock{.code = EntityType::GeistedRock};
inline constexpr prefab::Kind<ProjectileSet> kStickyPotion{.code = EntityType::StickyPotion};
inline constexpr prefab::Kind<ProjectileSet> kNightmareSuriken{.code = EntityType::NightmareSuriken};
inline constexpr prefab::Kind<ProjectileSet> kTimeriteArrow{.code = EntityType::TimeriteArrow};
inline constexpr prefab::Kind<ProjectileSet> kPlagueBall{.code = EntityType::PlagueBall};
inline constexpr prefab::Kind<ProjectileSet> kPhantomArrow{.code = EntityType::PhantomArrow};
inline constexpr prefab::Kind<ProjectileSet> kSpiderEgg{.code = EntityType::SpiderEgg};
inline constexpr prefab::Kind<ProjectileSet> kImprovedStickyPotion{.code = EntityType::ImprovedStickyPotion};
inline constexpr prefab::Kind<ProjectileSet> kAcidBall{.code = EntityType::AcidBall};
inline constexpr prefab::Kind<ProjectileSet> kKunai{.code = EntityType::Kunai};
inline constexpr prefab::Kind<ProjectileSet> kHarpoon{.code = EntityType::Harpoon};
inline constexpr prefab::Kind<ProjectileSet> kCactusHook{.code = EntityType::CactusHook};
inline constexpr prefab::Kind<ProjectileSet> kChristmasPotion{.code = EntityType::ChristmasPotion};
inline constexpr prefab::Kind<ProjectileSet> kDaemonKnife{.code = EntityType::DaemonKnife};
inline constexpr prefab::Kind<ProjectileSet> kPolarBombPotion{.code = EntityType::PolarBombPotion};
inline constexpr prefab::Kind<ProjectileSet> kGrenadeToxic{.code = EntityType::GrenadeToxic};
inline constexpr prefab::Kind<ProjectileSet> kGrenadeFire{.code = EntityType::GrenadeFire};
inline constexpr prefab::Kind<ProjectileSet> kGrenadeSmoke{.code = EntityType::GrenadeSmoke};
inline constexpr prefab::Kind<ProjectileSet> kGrenadeSticky{.code = EntityType::GrenadeSticky};
inline constexpr prefab::Kind<ProjectileSet> kGrenadeIce{.code = EntityType::GrenadeIce};
inline constexpr prefab::Kind<ProjectileSet> kLightBall{.code = EntityType::LightBall};
}  // namespace projectiles

}  // namespace velmoran::entities

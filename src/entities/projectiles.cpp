/*
 * Gathers the projectile kinds declared in the header into one constant table and hands it out as
 * a read-only span. Rows and kinds are compile-time constants, so nothing has to be initialised
 * before the first call. A compile-time check ties the table to the family's list, so a forgotten
 * or misplaced row stops the build.
 */
#include "entities/projectiles.h"

namespace velmoran::entities {
namespace {

// Each kind is a template argument of its row, so kArrow with ProjectileSet and kBoomerang with
// BoomerangSet still give rows of one type that fit one array.
constexpr prefab::PrefabEntry kProjectileEntries[] = {
    prefab::entry<projectiles::kArrow>(),
    prefab::entry<projectiles::kFireball>(),
    prefab::entry<projectiles::kThrowingKnife>(),
    prefab::entry<projectiles::kBoomerang>(),
    prefab::entry<projectiles::kDarkBoomerang>(),
    prefab::entry<projectiles::kDarkThrowingKnife>(),
    prefab::entry<projectiles::kSnowball>(),
    prefab::entry<projectiles::kMagicBall>(),
    prefab::entry<projectiles::kSuriken>(),
    prefab::entry<projectiles::kWebBall>(),
    prefab::entry<projectiles::kHook>(),
    prefab::entry<projectiles::kLollipop>(),
    prefab::entry<projectiles::kIceBall>(),
    prefab::entry<projectiles::kCopperThrowingKnife>(),
    prefab::entry<projectiles::kBronzeThrowingKnife>(),
    prefab::entry<projectiles::kGeistedRock>(),
    prefab::entry<projectiles::kStickyPotion>(),
    prefab::entry<projectiles::kNightmareSuriken>(),
    prefab::entry<projectiles::kTimeriteArrow>(),
    prefab::entry<projectiles::kPlagueBall>(),
    prefab::entry<projectiles::kPhantomArrow>(),
    prefab::entry<projectiles::kSpiderEgg>(),
    prefab::entry<projectiles::kImprovedStickyPotion>(),
    prefab::entry<projectiles::kAcidBall>(),
    prefab::entry<projectiles::kKunai>(),
    prefab::entry<projectiles::kHarpoon>(),
    prefab::entry<projectiles::kCactusHook>(),
    prefab::entry<projectiles::kChristmasPotion>(),
    prefab::entry<projectiles::kDaemonKnife>(),
    prefab::entry<projectiles::kPolarBombPotion>(),
    prefab::entry<projectiles::kGrenadeToxic>(),
    prefab::entry<projectiles::kGrenadeFire>(),
    prefab::entry<projectiles::kGrenadeSmoke>(),
    prefab::entry<projectiles::kGrenadeSticky>(),
    prefab::entry<projectiles::kGrenadeIce>(),
    prefab::entry<projectiles::kLightBall>(),
};
// A new kind therefore needs its row and its place in families::kProjectiles together; swapping
// kArrow and kFireball here alone would not compile.
static_assert(prefab::rows_make(kProjectileEntries, families::kProjectiles),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

// The span points into the static array, so it stays valid for the whole run.
std::span<const prefab::PrefabEntry> projectile_prefabs() { return kProjectileEntries; }

}  // namespace velmoran::entities

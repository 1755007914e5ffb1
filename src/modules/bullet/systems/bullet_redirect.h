#pragma once
// `bullet_redirect`: a melee hit that may deflect projectiles (the hit's
// `redirectable`) bats a projectile still in flight back. For every hit of
// the tick whose target is a deflectable projectile that is not a boomerang,
// and whose attacker is not out of breath and has a position:
//   - the projectile's body turns about its centre of mass to the attacker's
//     facing and flies that way at its old speed (a projectile at rest turns
//     and stays at rest); a thrown projectile's wanted velocity turns with it,
//     or the velocity step would steer it back the next tick;
//   - the attacker becomes the projectile's parent, so the shot counts as its
//     own, and the attacker's position its start, from which its range counts.
// The hit itself is left as it is, and so is the deflectable flag: a later
// hit may bat the projectile again.
#include <string_view>
#include <vector>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/bullet/components.h"
#include "modules/damage/damage_event.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/stamina/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::bullet {

class BulletRedirectSystem {
 public:
  static constexpr std::string_view name = "bullet_redirect";
  static constexpr std::string_view timer_name = "BulletRedirectSystem";
  using Reads = ecs::Types<BulletComponent, stamina::StaminaComponent, TransformComponent,
                           physics::PhysicsComponent, id::IdComponent>;
  // The damage list is written, not only read: the chain keeps every filter
  // but the three readers apart from the others.
  using Writes = ecs::Types<damage::DamageEvents, physics::PhysicsWorld, physics::VelocityComponent,
                            hierarchy::ChildComponent, InitialPositionComponent, core::gameworld::PerfStatistics>;
  // Only a hit on a projectile can be batted back.
  using RunsIfAny = ecs::Types<BulletComponent>;

  void run(ecs::World& world);

 private:
  // Unused: the filter makes no hits.
  std::vector<damage::DamageEvent> pending_;
};

}  // namespace velmoran::modules::bullet

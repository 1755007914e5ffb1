#pragma once
// `collision_damage`: turns contact with a hazard into hits. From the last
// physics step's proximity and contact events each hazard keeps the entities
// it touches; an entity that starts touching is hit at once (first-contact
// hit, kind "melee", with the hazard's fire chance) and everything still
// touching is hit each time the hazard's own period runs out (periodic hit,
// the configured kind, no fire chance). Entities related to the hazard, and
// players with the "nocollisiondamage" skill, are spared, and so is an
// entity outside the hazard's facing sector (see the component). An electrical
// hazard without power, like a hazard whose contact damage is switched off
// (`enabled` cleared, as charging creatures do between charges), does nothing
// and its countdown waits.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/collisiondamage/components.h"
#include "modules/collisiondamage/contacts.h"
#include "modules/damage/damage_event.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/progression/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::collisiondamage {

// Contacts at this distance or more are dropped without a stop event.
inline constexpr float kContactRange = 10.0f;
inline constexpr progression::Skill kNoCollisionDamageSkill = 18;

class CollisionDamageSystem {
 public:
  static constexpr std::string_view name = "collision_damage";
  static constexpr std::string_view timer_name = "CollisionDamageSystem";
  using Reads = ecs::Types<core::gameworld::Time, physics::PhysicsWorld, physics::BodyOwnerMap,
                           physics::PhysicsComponent, TransformComponent, health::HealthComponent,
                           progression::SkillTreeComponent, environment::ElectricalComponent, tags::TagsComponent,
                           hierarchy::ChildComponent, transport::TransportComponent,
                           transport::TransportSeatComponent>;
  using Writes = ecs::Types<CollisionDamageComponent, damage::DamageEvents, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CollisionDamageComponent>;

  CollisionDamageSystem() = default;
  explicit CollisionDamageSystem(const Config&) {}

  void run(ecs::World& world);

 private:
  std::vector<EntityContact> contacts_;
  std::vector<ecs::Entity> taken_;
};

}  // namespace velmoran::modules::collisiondamage

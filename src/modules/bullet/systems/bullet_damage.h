#pragma once
// `bullet_damage`: runs every projectile in flight, the first damage source
// of the tick. Each run:
//   1. hits: every sensor overlap of the last physics step that began is
//      tried both ways round (a projectile only hits solid colliders). A hit
//      damages unless the target is the owner, was hit before, is of an
//      ignored kind, or is related to the owner and is a character, a
//      vehicle or carries one of the projectile's ignore tags. A damaging hit
//      runs the projectile's collider action, writes a BulletHitEntityEvent
//      and a DamageEvent for a damage receiver, may ask for a fire, and then
//      destroys the projectile unless it passes through or is a boomerang.
//      Reflecting entities, reflect shields and characters that parry (on
//      foot, punching with a deflecting weapon, not out of breath) queue
//      reflections; a parry wears the weapon by 2 (by 0 or 2 under the crown
//      hat);
//   2. homing: a normal projectile whose owner has the "autoguidedbullets"
//      skill turns a little towards the nearest unrelated character, enemy
//      or neutral ahead of it within 3 units;
//   3. reflections: a normal projectile is turned (away from the reflector,
//      back the way it came, or towards the reflector's parent) and becomes
//      the reflector's; a boomerang just turns back;
//   4. flight of boomerangs: every projectile with a wanted velocity spins at
//      its `angular_speed`; a returning boomerang flies to its owner, faster
//      the longer it has flown, and is caught near it (its item goes back
//      into the owner's inventory, or is dropped when it does not fit); one
//      whose owner went through a portal since the last run is caught at
//      once, wherever it is. A
//      boomerang whose owner is dead or gone ends at once, and one that
//      reaches an owner without inventory ends there, both with
//      RPCObjectDeath and its item dropped where it is;
//   5. an owner with two or more boomerangs out loses the oldest, its item
//      dropped where it is;
//   6. range: past `distance` from its start a boomerang turns back and any
//      other projectile ends with RPCObjectDeath and a BulletRemovedEvent.
#include <optional>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/actions/invocations.h"
#include "modules/bullet/components.h"
#include "modules/character/components.h"
#include "modules/collisiondamage/contacts.h"
#include "modules/damage/components.h"
#include "modules/damage/damage_event.h"
#include "modules/damage/relation.h"
#include "modules/drop/components.h"
#include "modules/fire/request_fire_event.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/portal/components.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/tags/tags.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::bullet {

// A reflecting entity reflects one projectile at most once in this time.
inline constexpr double kRedirectWait = 0.3;
// Shields that turn projectiles: the reflect shield reflects, the phantom
// shield stops pass-through projectiles.
inline constexpr inventory::ItemType kReflectShield = 89;
inline constexpr inventory::ItemType kPhantomShield = 237;
// A parry wears the weapon by this much; the crown hat spares every other one.
inline constexpr std::int32_t kParryWear = 2;
inline constexpr inventory::ItemType kCrownHat = 55;
// Projectiles of owners with this skill steer towards the nearest prey ahead
// within this reach.
inline constexpr progression::Skill kAutoGuidedBullets = 20;
inline constexpr float kHomingReach = 3.0f;
// A damaging hit of a fire-making projectile asks for a fire when the draw is above this.
inline constexpr double kFireDrawThreshold = 0.9;

class BulletDamageSystem {
 public:
  static constexpr std::string_view name = "bullet_damage";
  static constexpr std::string_view timer_name = "BulletDamageSystem";
  using Reads = ecs::Types<core::gameworld::Time, physics::PhysicsComponent, physics::BodyOwnerMap,
                           entities::EntityTypeComponent, character::CharacterComponent, character::SpeedComponent,
                           id::IdComponent, id::EntityTable, teams::TeamManager, transport::TransportComponent,
                           transport::TransportSeatComponent, damage::DamageReceiverComponent,
                           ReflectBulletComponent, tags::Tags, TransformComponent,
                           progression::SkillTreeComponent, stamina::StaminaComponent,
                           ecs::EventChannel<portal::PortalEvent>>;
  using Writes = ecs::Types<BulletComponent, inventory::InventoryComponent, physics::VelocityComponent,
                            hierarchy::ChildComponent, InitialPositionComponent,
                            physics::PhysicsWorld, damage::DamageEvents, network::NetworkBroadcastQueue,
                            network::NetworkComponent, ecs::EventChannel<BulletHitEntityEvent>,
                            ecs::EventChannel<BulletRemovedEvent>, ecs::EventChannel<fire::RequestFireEvent>,
                            ecs::EventChannel<drop::DropEvent>, ecs::EventChannel<inventory::BreakItemEvent>,
                            actions::ActionInvocations, core::gameworld::PerfStatistics>;
  // Portal trips are read even while no projectile flies, so that a later
  // boomerang never sees an old one.
  using RunsIfAny = ecs::Types<BulletComponent, ecs::EventChannel<portal::PortalEvent>>;

  BulletDamageSystem() = default;
  explicit BulletDamageSystem(const Config&) {}
  // Builds returned items from `database` instead of the process-wide one.
  explicit BulletDamageSystem(const inventory::ItemsDatabase& database) : database_(&database) {}

  // Registers the reader of the portal trips (making their channel when the
  // portals have not yet).
  void setup(ecs::World& world);
  void dispose(ecs::World& world);
  void run(ecs::World& world);

 private:
  struct Redirect {
    ecs::Entity reflector;
    ecs::Entity projectile;
  };
  struct OutBoomerang {
    ecs::Entity owner;
    ecs::Entity boomerang;
    double flight_time = 0.0;
  };

  void steer(ecs::World& world, physics::PhysicsWorld& bodies, const physics::BodyOwnerMap& owners,
             const damage::EntityRelations& relations, ecs::Entity shooter, physics::BodyHandle body, Vec2 at,
             const tags::Tags* tag_table, const ecs::Storage<TransformComponent>* transforms);

  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
  ecs::ReaderId portal_reader_;
  // Who went through a portal since the last run.
  std::vector<ecs::Entity> portal_travellers_;
  std::vector<collisiondamage::EntityContact> contacts_;
  std::vector<Redirect> redirects_;
  std::vector<OutBoomerang> out_;
  // Deleted by this run: no longer alive for the rest of it.
  std::vector<ecs::Entity> deleted_;
  std::vector<physics::ColliderHandle> found_;
};

}  // namespace velmoran::modules::bullet

#pragma once
// The steps that mobs, AI units and towers share, each written once: the
// usable-target test, steering, looking and stopping, announcing to the
// clients that see the actor, the weapon look-up, the lead prediction, the
// melee fan and the deferred bullet. What differs between the shooters is
// data: a ShotFields row names which of the weapon's values a bullet gets.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/storage.h"
#include "core/ecs/world.h"
#include "entities/kinds.h"
#include "modules/character/components.h"
#include "modules/damage/damage_event.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/item_info.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/pathfinding/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::ai {

// Lengths up to this are never divided by.
inline constexpr float kShortLength = 0.01f;

// The position of `target` when it is set, alive and has a transform.
std::optional<Vec2> usable_position(std::optional<ecs::Entity> target, const ecs::Entities& entities,
                                    const ecs::Storage<TransformComponent>& transforms);

// Movement and look along the unit vector towards `point`; both (0, 0) within
// 0.01 of it.
void steer_toward(character::InputComponent& input, Vec2 position, Vec2 point);
// The look direction `point` - `position`, not normalised; movement unchanged.
void look_at(character::InputComponent& input, Vec2 position, Vec2 point);
void stop(character::InputComponent& input);

// (cos rotation, sin rotation).
Vec2 facing_of(const TransformComponent& transform);

// Sends the message to every client that has `actor` in view; an actor
// without an id in the table (or a world without the queue) sends nothing.
// `make` is called with the actor's id and gives the message.
template <class Make>
void announce(network::NetworkBroadcastQueue* broadcasts, const id::EntityTable* table, ecs::Entity actor,
              Make&& make) {
  if (broadcasts == nullptr || table == nullptr) return;
  const auto id = table->id_of(actor);
  if (!id) return;
  broadcasts->push(network::BroadcastToViewers{actor}, make(*id));
}

// RPCPlayerAttack {id, pre, post, attack type, item} and RPCSwitchMovementState {id, state}.
void announce_attack(network::NetworkBroadcastQueue* broadcasts, const id::EntityTable* table, ecs::Entity actor,
                     double pre_timeout, double post_timeout, std::uint32_t attack_type, std::uint32_t item_type);
void announce_movement_state(network::NetworkBroadcastQueue* broadcasts, const id::EntityTable* table,
                             ecs::Entity actor, std::uint32_t state);

// The action record of the weapon item; nullptr for no weapon or a kind the
// database has no record of.
const inventory::ItemAction* weapon_record(const inventory::ItemsDatabase& items, inventory::ItemType weapon);

// Where a target moving as its recent samples show will be after `seconds`:
// newest + direction x speed x seconds, from the oldest and newest samples.
// Nothing when there is no sample, the target moved 0.01 or less, the samples
// span no time (or a negative one), or the result is not finite.
std::optional<Vec2> lead_prediction(const physics::PredictedTransformComponent& samples, double seconds);
// distance / bullet_speed + extra; nothing for a bullet speed of 0 or less or
// a result that is not finite (such a bullet is aimed straight at the target).
std::optional<double> lead_time(float distance, float bullet_speed, double extra = 0.0);

// Sets the path-following goal: an entity to follow, a point to go to, or
// NoTarget to stop. Only the goal changes: the path, the search state and the
// repath timer stay, so the agent keeps walking its path until its next
// search replaces it, and the path-finding budget is not spent on goal
// changes.
void set_path_goal(pathfinding::PathAgent& agent, const pathfinding::PathTarget& goal);
void set_path_goal(pathfinding::PathAgent* agent, const pathfinding::PathTarget& goal);

// The entities met by a melee fan from `origin` along `rotation`: reach
// `length`, width `attack_angle` degrees, a ray every attack_angle / 5
// degrees (an angle of 0 casts the one ray straight ahead). `actor` is taken
// out of the hits.
void melee_fan(const physics::PhysicsWorld& world, const physics::BodyOwnerMap& owners, ecs::Entity actor,
               Vec2 origin, float rotation, float length, float attack_angle, std::vector<ecs::Entity>& hits);

// How a shooter's melee events carry the weapon's shield and mirror values:
// mobs pass them on, units send ignore-shield chance 0 and no block-mirror.
enum class MeleeForm : std::uint8_t { weapon_values, plain };

// One DamageEvent per hit when `many`, else only for `target` among the hits.
// Damage, power, push, tag and copies of the tag factors and of the on-hit
// action come from the weapon.
void append_melee_hits(std::vector<damage::DamageEvent>& out, std::span<const ecs::Entity> hits, ecs::Entity attacker,
                       std::optional<ecs::Entity> target, bool many, const inventory::MeleeWeaponAction& weapon,
                       MeleeForm form);

// ---- deferred bullets ------------------------------------------------------

// Which of a shot's values a bullet's BulletComponent takes; push, damage,
// distance, make-fire and allow-redirect always, the rest as the row says.
// The fields a row leaves out keep the values the bullet kind was built with.
struct ShotFields {
  bool tag = false;
  bool critical_chance = false;
  bool ignore_shield_chance = false;
  bool tag_mul = false;
  bool ignore_types = false;
  bool passthrough_tags = false;
  // The bullet's tag filter (BulletComponent::ignore_tags) is replaced by the
  // shot's list.
  bool tag_filter = false;
};

// A mob's single arrow; a mob's triple shot or ring of bullets; a tower's
// bullet; a unit's bullet.
inline constexpr ShotFields kMobShot{.tag = true, .ignore_shield_chance = true, .tag_mul = true,
                                     .ignore_types = true, .passthrough_tags = true};
inline constexpr ShotFields kMobSpreadShot{.ignore_shield_chance = true, .tag_mul = true};
inline constexpr ShotFields kTowerShot{.tag = true, .critical_chance = true, .ignore_shield_chance = true,
                                       .tag_mul = true, .tag_filter = true};
inline constexpr ShotFields kUnitShot{.tag = true, .ignore_types = true, .passthrough_tags = true,
                                      .tag_filter = true};

// One bullet to make at the next world maintenance.
struct BulletShot {
  entities::EntityType kind = entities::EntityType::Arrow;
  ShotFields fields;
  ecs::Entity shooter;
  std::uint64_t shooter_id = 0;
  Vec2 position;
  // Unit length for the shooters' facings; a tower aiming at a target on its
  // own spot may hand a shorter one.
  Vec2 direction{1.0f, 0.0f};
  float push = 0.0f;
  float damage = 0.0f;
  float distance = 0.0f;
  float critical_chance = 0.0f;
  float ignore_shield_chance = 0.0f;
  damage::DamageKind tag = damage::DamageKind::range;
  bool make_fire = false;
  bool allow_redirect = false;
  tags::TagMultipliers tag_mul;
  std::vector<entities::EntityType> ignore_types;
  std::vector<tags::Tag> passthrough_tags;
  std::vector<tags::Tag> tag_filter;
};

// The shot of a ranged or triple-bullet weapon, with the values `fields` names
// copied from it (the lists only when the row takes them).
BulletShot ranged_shot(const inventory::RangedWeaponAction& weapon, const ShotFields& fields);
BulletShot ranged_shot(const inventory::TripleBulletWeaponAction& weapon, const ShotFields& fields);

// How a bullet's entity is made from its kind and settings section:
// entities::create_entity_of_type, or a test's fixture maker.
using EntityMaker = ecs::Entity (*)(entities::EntityType kind, ecs::World& world, std::string_view prefix);

// Makes the bullet now (world exclusive): an entity of the kind from
// "entities.<kind>"; position and rotation atan2(direction); the BulletComponent
// values of the row; the body's velocity direction x the bullet's own speed x
// multiplier; a ChildComponent naming the shooter unless the kind brings one;
// the InitialPositionComponent at the position. A step whose component the
// bullet lacks is skipped.
ecs::Entity spawn_bullet(ecs::World& world, const BulletShot& shot, EntityMaker make);
// Queues spawn_bullet for the next world maintenance; safe from a system.
void queue_bullet(const ecs::World& world, BulletShot shot, EntityMaker make);

}  // namespace velmoran::modules::ai

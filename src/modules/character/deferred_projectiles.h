#pragma once
// The deferred creation of the projectiles that characters launch. The action
// systems never create entities while the dispatcher runs: for each
// projectile they queue a launch on the world's deferred-change queue, and at
// the world maintenance after the dispatch the launch makes the projectile
// through the entity factory and writes the shot into it.
//
// Every form of launch (a shot, a throw, a hook; on foot or from a vehicle
// seat) fills one `ProjectileLaunch` and differs only in which of the
// projectile's fields it writes. That choice is a row of `LaunchFields`, so a
// form is a row of a table, not a function of its own. This file holds the
// record, the common launch and the shot forms; deferred_throws.h the throw
// and hook forms.
//
//   queue_shot(world, ShotForm::triple_on_foot, launch);   // from a system
//   spawn_shot(world, ShotForm::single_from_seat, launch); // at maintenance
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/factory.h"
#include "entities/kinds.h"
#include "modules/inventory/item_kinds.h"
#include "modules/tags/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::character {

// One projectile to create. Each form reads the fields its row names; the
// others may stay at their defaults.
struct ProjectileLaunch {
  // Settings section of the projectile kind, normally
  // entities::entity_config_prefix(kind).
  std::string prefix;
  // Targets related to the launcher that carry one of these are not hit (on
  // foot: empty, or `ignorewhenshootfromplatform` alone).
  std::vector<tags::Tag> ignore_tags;
  // Never hit; from a seat, the vehicle the launcher sits in.
  std::vector<ecs::Entity> hit_list;
  // The weapon's `passthrough_tags`.
  std::vector<tags::Tag> passthrough_tags;
  // Identity and source text of the thrown stack.
  std::string uuid;
  std::optional<std::string> source;
  // The shooting, throwing or grappling character: the projectile's owner,
  // and for a hook the character whose rope it carries.
  ecs::Entity launcher;
  // The launcher's IdComponent value.
  std::uint64_t launcher_id = 0;
  // Where the projectile starts and the unit vector of its flight.
  Vec2 position;
  Vec2 direction{1.0f, 0.0f};
  // The launcher's active inventory slot.
  std::uint64_t slot = 0;
  // Weapon kind and projectile item kind.
  inventory::ItemType item = inventory::kNoItem;
  inventory::ItemType second_item = inventory::kNoItem;
  float push = 0.0f;
  float damage = 0.0f;
  // Range from the start position.
  float distance = 0.0f;
  float critical_chance = 0.0f;
  float ignore_shield_chance = 0.0f;
  // Of the thrown item or hook; -1 for an item that does not wear.
  std::int32_t durability = 0;
  float speed = 0.0f;
  entities::EntityType kind = entities::EntityType::Arrow;
  bool make_fire = false;
  bool allow_redirect = false;
};

// How a form fills one field of the projectile's BulletComponent.
enum class FieldSource : std::uint8_t {
  // As the kind's settings left it.
  kept,
  // The launch's value.
  launch,
  // Emptied (a list) or zeroed.
  cleared,
};

// A form's row: for each BulletComponent field the launch may write, where
// its value comes from; and whether the projectile's wanted velocity
// (VelocityComponent, when it has one) is set as well as its body's.
struct LaunchFields {
  using enum FieldSource;
  FieldSource ignore_tags = kept;
  FieldSource hit_list = kept;
  FieldSource passthrough_tags = kept;
  FieldSource uuid = kept;
  FieldSource source = kept;
  FieldSource slot = kept;
  FieldSource push = kept;
  FieldSource damage = kept;
  FieldSource distance = kept;
  FieldSource critical_chance = kept;
  FieldSource ignore_shield_chance = kept;
  FieldSource durability = kept;
  FieldSource item = kept;
  FieldSource second_item = kept;
  FieldSource make_fire = kept;
  FieldSource allow_redirect = kept;
  bool wanted_velocity = false;
};

// How the launches make an entity of a kind from its settings section:
// entities::create_entity_of_type, or a test's fixture maker.
using ProjectileMaker = ecs::Entity (*)(entities::EntityType kind, ecs::World& world, std::string_view prefix);

// Creates the projectile of `launch` and writes it by `fields` (world
// exclusive, at maintenance): position and facing (atan2 of the direction),
// the BulletComponent fields, the body's velocity direction x speed, a
// ChildComponent {launcher, launcher id} unless the kind has one, and the
// InitialPositionComponent when the kind has one. Consumes the launch.
//
// A kind whose entity lacks TransformComponent, BulletComponent or
// PhysicsComponent (a weapon naming a kind that is no projectile) launches
// nothing: what was made is deleted and the kind is logged once per process.
// Returns the projectile when one was launched.
std::optional<ecs::Entity> launch_projectile(ecs::World& world, const LaunchFields& fields, ProjectileLaunch launch,
                                             ProjectileMaker make);

// ---- shots ---------------------------------------------------------------

enum class ShotForm : std::uint8_t {
  // "rangedweapon" on foot.
  single_on_foot = 0,
  // One projectile of a "triplebulletweapon" shot on foot (three per shot).
  triple_on_foot = 1,
  // "rangedweapon" from a vehicle seat; `hit_list` holds the vehicle.
  single_from_seat = 2,
  // One projectile of a "triplebulletweapon" shot from a seat.
  triple_from_seat = 3,
};

// The row of each shot form. A triple shot keeps the kind's critical chance
// and item kinds; a shot from a seat has no ignore tags of its own.
const LaunchFields& shot_fields(ShotForm form);

// Creates the shot's projectile now (world exclusive).
void spawn_shot(ecs::World& world, ShotForm form, ProjectileLaunch launch,
                ProjectileMaker make = &entities::create_entity_of_type);

// Queues spawn_shot for the next world maintenance; safe from a system.
void queue_shot(const ecs::World& world, ShotForm form, ProjectileLaunch launch,
                ProjectileMaker make = &entities::create_entity_of_type);

}  // namespace velmoran::modules::character

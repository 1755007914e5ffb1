#pragma once
// The mob leaf actions: the one callback that runs an Action leaf of a mob's
// behaviour tree. The thirty action numbers are fixed (the kinds' builders
// name them in their trees).
//
// The actions steer a mob only through its InputComponent, its speed
// multiplier, its PathAgent goal and its contact-damage switch; hits go onto
// the tick's damage list, bullets are made at the next world maintenance, and
// clients learn of attacks and movement modes through broadcasts.
#include <cstdint>
#include <vector>

#include "core/behavior_tree/update.h"
#include "core/ecs/entity.h"
#include "core/ecs/storage.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/ai/components.h"
#include "modules/ai/steps.h"
#include "modules/collisiondamage/components.h"
#include "modules/damage/components.h"
#include "modules/id/components.h"
#include "modules/spatial/resources.h"
#include "modules/tiled/world_borders.h"

namespace velmoran::modules::ai {

enum class MobAction : std::uint8_t {
  choose_free_point = 0,
  move_to_free_point = 1,
  free_wait = 2,
  while_has_target = 3,
  while_no_target = 4,
  prepare_attack = 5,
  check_break_attack = 6,
  approach_target = 7,
  approach_target_by_path = 8,
  announce_attack = 9,
  wait_attack_pre_time = 10,
  strike = 11,
  wait_attack_post_time = 12,
  look_at_target = 13,
  while_has_threat = 14,
  while_no_threat = 15,
  choose_flee_point = 16,
  move_to_flee_point = 17,
  halt_wait = 18,
  while_target_in_aoe_radius = 19,
  announce_area_attack = 20,
  area_strike = 21,
  bullet_ring = 22,
  start_rage_run = 23,
  rage_run = 24,
  disable_collision_damage = 25,
  enable_collision_damage = 26,
  choose_free_position = 27,
  stop_path = 28,
  walk_to_free_position = 29,
};
inline constexpr std::uint32_t kMobActionCount = 30;

// The world-wide data of one behaviour run. Optional parts are null when the
// world has none; the actions that need them then act as without a target.
struct MobWorld {
  const ecs::World& world;
  const core::gameworld::Time& time;
  const inventory::ItemsDatabase& items;
  const id::EntityTable* table = nullptr;
  network::NetworkBroadcastQueue* broadcasts = nullptr;
  const ecs::Storage<TransformComponent>& transforms;
  const ecs::Storage<physics::PhysicsComponent>& bodies;
  const ecs::Storage<InitialPositionComponent>* initial_positions = nullptr;
  const ecs::Storage<physics::PredictedTransformComponent>* predicted = nullptr;
  ecs::Storage<collisiondamage::CollisionDamageComponent>* collision_damage = nullptr;
  ecs::Storage<pathfinding::PathAgent>* path_agents = nullptr;
  const tiled::WorldBorders* borders = nullptr;
  const physics::PhysicsWorld* physics = nullptr;
  const physics::BodyOwnerMap* owners = nullptr;
  const spatial::SpatialHash* hash = nullptr;
  std::vector<damage::DamageEvent>* damage = nullptr;
  // The area blow's query list, owned by the system and reused.
  std::vector<ecs::Entity>& scratch;
  EntityMaker make;
};

// The world-wide data of a behaviour run over `world`: its storages and
// resources, the items database, the system's scratch list and bullet maker.
MobWorld mob_world(ecs::World& world, const inventory::ItemsDatabase& items, std::vector<ecs::Entity>& scratch,
                   EntityMaker make);

// The records of the mob being updated.
struct Mob {
  ecs::Entity entity;
  BehaviorDataComponent& data;
  character::InputComponent& input;
  const TransformComponent& transform;
  character::SpeedComponent& speed;
  TargetSearchComponent& search;
  const physics::PhysicsComponent& physics;
  const damage::DamageReceiverComponent& receiver;
};

// Runs action `kind` for `dt` seconds; its status and the seconds it hands
// back (none, or all of dt). A number outside 0-29 answers Failure (trees
// with one are refused when built).
core::behavior_tree::Answer behavior_action(Mob& mob, MobWorld& world, std::uint8_t kind, double dt);

}  // namespace velmoran::modules::ai

#pragma once
// The AI unit leaf actions: the callback that runs an Action leaf of a unit's
// behaviour tree. The fourteen action numbers are fixed (the unit builders
// name them in their trees). A unit acts only through its InputComponent, its
// PathAgent goal, the tick's damage list, deferred bullets and broadcasts.
#include <cstdint>
#include <vector>

#include "core/behavior_tree/update.h"
#include "core/ecs/entity.h"
#include "core/ecs/storage.h"
#include "core/ecs/world.h"
#include "modules/ai/components.h"
#include "modules/ai/steps.h"
#include "modules/ai_unit/components.h"
#include "modules/environment/components.h"
#include "modules/hierarchy/components.h"

namespace velmoran::modules::ai_unit {

enum class UnitAction : std::uint8_t {
  OutsideSoftLimit = 0,
  OutsideHardLimit = 1,
  WalkToAnchor = 2,  // straight, without a path; no unit tree uses it
  ReturnToAnchor = 3,
  StandStill = 4,
  StopPath = 5,
  TargetHeld = 6,
  ArmWeapon = 7,
  CloseIn = 8,
  CloseInByPath = 9,  // no unit tree uses it
  AnnounceAttack = 10,
  WaitBeforeStrike = 11,
  Strike = 12,
  WaitAfterStrike = 13,
};
inline constexpr std::uint32_t kUnitActionCount = 14;

// The world-wide data of one unit run; optional parts are null when missing.
struct UnitWorld {
  const ecs::World& world;
  const inventory::ItemsDatabase& items;
  const id::EntityTable* table = nullptr;
  network::NetworkBroadcastQueue* broadcasts = nullptr;
  const ecs::Storage<TransformComponent>& transforms;
  const ecs::Storage<physics::PhysicsComponent>& bodies;
  const ecs::Storage<InitialPositionComponent>* initial_positions = nullptr;
  const ecs::Storage<hierarchy::ChildComponent>* parents = nullptr;
  const ecs::Storage<physics::PredictedTransformComponent>* predicted = nullptr;
  ecs::Storage<pathfinding::PathAgent>* path_agents = nullptr;
  const ecs::Storage<environment::PlatformInstigatorComponent>* platforms = nullptr;
  const physics::PhysicsWorld* physics = nullptr;
  const physics::BodyOwnerMap* owners = nullptr;
  std::vector<damage::DamageEvent>* damage = nullptr;
  // The melee fan's hit list, owned by the system and reused.
  std::vector<ecs::Entity>& scratch;
  ai::EntityMaker make;
};

// The world-wide data of a unit behaviour run over `world`: its storages and
// resources, the items database, the system's scratch list and bullet maker.
UnitWorld unit_world(ecs::World& world, const inventory::ItemsDatabase& items, std::vector<ecs::Entity>& scratch,
                     ai::EntityMaker make);

// The records of the unit being updated.
struct Unit {
  ecs::Entity entity;
  bool hold_position = false;
  UnitBehaviorDataComponent& data;
  character::InputComponent& input;
  const TransformComponent& transform;
  const ai::TargetSearchComponent& search;
  const physics::PhysicsComponent& physics;
  std::uint64_t id = 0;
};

// Runs unit action `kind` for `dt` seconds; a number outside 0-13 answers
// Failure (trees with one are refused when built).
core::behavior_tree::Answer unit_behavior_action(Unit& unit, UnitWorld& world, std::uint8_t kind, double dt);

}  // namespace velmoran::modules::ai_unit

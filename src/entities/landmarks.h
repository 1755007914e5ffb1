#pragma once
// Kinds that name places of the world or stand in it as fixed objects: the
// monument, the slot machine and its premium twin, the named place and the
// player spawn point.
#include <string_view>
#include <tuple>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/components.h"
#include "modules/damage/components.h"
#include "modules/dropset/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/minimap/components.h"
#include "modules/physics/components.h"
#include "modules/regeneration/components.h"
#include "modules/replication/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

struct MonumentBundle {
  EntityTypeComponent type{EntityType::Monument};
  modules::id::IdComponent id;
  TransformComponent transform = new_transform_component();
  modules::physics::PhysicsComponent physics;
  modules::environment::RecoverComponent recover;
  modules::dropset::DropSetComponent drop_set;
  modules::replication::ReplicationControllerComponent replication;
  modules::environment::MonumentComponent monument;
  modules::minimap::MinimapComponent minimap;
  modules::tags::TagsComponent tags;

  auto components() {
    return std::tie(type, id, transform, physics, recover, drop_set, replication, monument, minimap, tags);
  }
};

// SlotMachine and PremiumSlotMachine.
struct SlotMachineBundle {
  EntityTypeComponent type{EntityType::SlotMachine};
  modules::interaction::CasinoComponent casino;
  modules::id::IdComponent id;
  TransformComponent transform = new_transform_component();
  modules::physics::PhysicsComponent physics;
  modules::minimap::MinimapComponent minimap;
  modules::tags::TagsComponent tags;
  modules::interaction::InteractComponent interact;
  modules::dropset::DropSetComponent drop_set;
  modules::damage::DamageReceiverComponent damage_receiver;
  modules::health::HealthComponent health;
  modules::regeneration::RegenerationComponent regeneration;

  auto components() {
    return std::tie(type, casino, id, transform, physics, minimap, tags, interact, drop_set, damage_receiver, health,
                    regeneration);
  }
};

struct PlaceBundle {
  EntityTypeComponent type{EntityType::Place};
  TransformComponent transform = new_transform_component();
  modules::interaction::PlaceComponent place;

  auto components() { return std::tie(type, transform, place); }
};

// Made by the factory without reading any setting.
struct SpawnPointBundle {
  EntityTypeComponent type{EntityType::SpawnPoint};
  TransformComponent transform = new_transform_component();
  SpawnPointComponent spawn_point;

  auto components() { return std::tie(type, transform, spawn_point); }
};

MonumentBundle build_monument(std::string_view prefix, const Config& config);
SlotMachineBundle build_slot_machine(std::string_view prefix, const Config& config);
SlotMachineBundle build_premium_slot_machine(std::string_view prefix, const Config& config);
PlaceBundle build_place(std::string_view prefix, const Config& config);

// The settings reads of the builders above, without drawing an id or keeping
// anything: the start-up check runs them to find a value they cannot take.
// (The place's builder draws no id: it serves as its own read.)
void read_monument_settings(std::string_view prefix, const Config& config);
void read_slot_machine_settings(std::string_view prefix, const Config& config);
void read_premium_slot_machine_settings(std::string_view prefix, const Config& config);

// Each creates its entity now and needs the world exclusively.
ecs::Entity spawn_monument(ecs::World& world, MonumentBundle bundle);
ecs::Entity spawn_slot_machine(ecs::World& world, SlotMachineBundle bundle);
ecs::Entity spawn_premium_slot_machine(ecs::World& world, SlotMachineBundle bundle);
ecs::Entity spawn_place(ecs::World& world, PlaceBundle bundle);
ecs::Entity spawn_spawn_point(ecs::World& world, SpawnPointBundle bundle);

}  // namespace velmoran::entities

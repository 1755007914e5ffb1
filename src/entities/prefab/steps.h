#pragma once
// The steps of the components many kinds share: each sets the builder's
// default, then runs the component's reader with the kind's prefix. Grouped
// as the shared sets: B (kind, transform, id, body, tags), DR (damage
// receiver), HP (health), DS (drop sets), RG (regeneration), MM (minimap),
// then the other shared components.
#include "core/argconfig/config.h"
#include "modules/ai/components.h"
#include "modules/ai/settings.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
#include "modules/collisiondamage/components.h"
#include "modules/collisiondamage/settings.h"
#include "modules/damage/components.h"
#include "modules/damage/settings.h"
#include "modules/dropset/components.h"
#include "modules/dropset/settings.h"
#include "modules/environment/components.h"
#include "modules/environment/settings.h"
#include "modules/health/components.h"
#include "modules/health/settings.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/minimap/components.h"
#include "modules/physics/components.h"
#include "modules/physics/settings.h"
#include "modules/regeneration/components.h"
#include "modules/regeneration/settings.h"
#include "modules/replication/components.h"
#include "modules/replication/settings.h"
#include "modules/tags/components.h"
#include "modules/tags/settings.h"
#include "modules/transform/components.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::entities::prefab {

// A replicated field as a new entity carries it: flagged for the first
// replication, not marked set.
template <class T>
void fresh(ReplicatedField<T>& field) {
  field.dirty = true;
  field.is_setted = false;
}

// ---- the shared sets ------------------------------------------------------------

using B = Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::physics::PhysicsComponent,
              modules::tags::TagsComponent>;
using DR = Set<modules::damage::DamageReceiverComponent>;
using HP = Set<modules::health::HealthComponent>;
using DS = Set<modules::dropset::DropSetComponent>;
using RG = Set<modules::regeneration::RegenerationComponent>;
using MM = Set<modules::minimap::MinimapComponent>;

// ---- set B ------------------------------------------------------------------------

template <>
struct Step<EntityTypeComponent> {
  static void preset(EntityTypeComponent& type, const BuildContext& context) { type.kind = context.kind; }
  static void read(EntityTypeComponent&, const BuildContext&) {}
};

// At the origin with rotation 0, filed into the spatial hash on its first
// run; whoever makes the entity moves it afterwards.
template <>
struct Step<TransformComponent> {
  static void preset(TransformComponent& transform, const BuildContext&) { transform = new_transform_component(); }
  static void read(TransformComponent&, const BuildContext&) {}
};

template <>
struct Step<modules::physics::PhysicsComponent> {
  static void preset(modules::physics::PhysicsComponent& physics, const BuildContext&) {
    physics = modules::physics::new_physics_component();
  }
  static void read(modules::physics::PhysicsComponent& physics, const BuildContext& context) {
    modules::physics::read_physics_settings(physics, context.prefix, context.config);
  }
};

template <>
struct Step<modules::tags::TagsComponent> {
  static void preset(modules::tags::TagsComponent&, const BuildContext&) {}
  static void read(modules::tags::TagsComponent& tags, const BuildContext& context) {
    modules::tags::read_tags_component(tags, context.prefix, context.config);
  }
};

// ---- DR, HP, DS, RG, MM -------------------------------------------------------------

// Takes damage, not power; no hits recorded; both last items "none".
template <>
struct Step<modules::damage::DamageReceiverComponent> {
  static void preset(modules::damage::DamageReceiverComponent& receiver, const BuildContext&) {
    receiver = modules::damage::DamageReceiverComponent{};
  }
  static void read(modules::damage::DamageReceiverComponent& receiver, const BuildContext& context) {
    modules::damage::read_damage_receiver_types(receiver, context.prefix, context.config);
  }
};

// Health and maximum 0, or ".health.start_health" for both; fresh either way.
template <>
struct Step<modules::health::HealthComponent> {
  static void preset(modules::health::HealthComponent& health, const BuildContext&) {
    health.health.value = 0.0f;
    health.max_health.value = 0.0f;
  }
  static void read(modules::health::HealthComponent& health, const BuildContext& context) {
    modules::health::read_health_component(health, context.prefix, context.config);
    fresh(health.health);
    fresh(health.max_health);
  }
};

template <>
struct Step<modules::dropset::DropSetComponent> {
  static void preset(modules::dropset::DropSetComponent&, const BuildContext&) {}
  static void read(modules::dropset::DropSetComponent& drops, const BuildContext& context) {
    modules::dropset::read_dropset_component(drops, context.prefix, context.config);
  }
};

template <>
struct Step<modules::regeneration::RegenerationComponent> {
  static void preset(modules::regeneration::RegenerationComponent&, const BuildContext&) {}
  static void read(modules::regeneration::RegenerationComponent& regeneration, const BuildContext& context) {
    modules::regeneration::read_regeneration_component(regeneration, context.prefix, context.config);
  }
};

// No reader: the row's entry.
template <>
struct Step<modules::minimap::MinimapComponent> {
  static void preset(modules::minimap::MinimapComponent& minimap, const BuildContext& context) {
    minimap = context.minimap;
  }
  static void read(modules::minimap::MinimapComponent&, const BuildContext&) {}
};

// ---- other shared components -----------------------------------------------------------

// No reader: the row's record.
template <>
struct Step<modules::interaction::InteractComponent> {
  static void preset(modules::interaction::InteractComponent& interact, const BuildContext& context) {
    interact = context.interact;
  }
  static void read(modules::interaction::InteractComponent&, const BuildContext&) {}
};

// Shown to every player ("all").
template <>
struct Step<modules::replication::ReplicationControllerComponent> {
  static void preset(modules::replication::ReplicationControllerComponent& controller, const BuildContext&) {
    controller.mode = modules::replication::ReplicationMode::All;
  }
  static void read(modules::replication::ReplicationControllerComponent& controller, const BuildContext& context) {
    modules::replication::read_replication_controller_component(controller, context.prefix, context.config);
  }
};

template <>
struct Step<modules::damage::MirrorDamageComponent> {
  static void preset(modules::damage::MirrorDamageComponent& mirror, const BuildContext&) {
    mirror = modules::damage::MirrorDamageComponent{};
  }
  static void read(modules::damage::MirrorDamageComponent& mirror, const BuildContext& context) {
    modules::damage::read_mirror_damage_component(mirror, context.prefix, context.config);
  }
};

template <>
struct Step<modules::collisiondamage::CollisionDamageComponent> {
  static void preset(modules::collisiondamage::CollisionDamageComponent& damage, const BuildContext&) {
    damage = modules::collisiondamage::CollisionDamageComponent{};
  }
  static void read(modules::collisiondamage::CollisionDamageComponent& damage, const BuildContext& context) {
    modules::collisiondamage::read_collision_damage_settings(damage, context.config, context.prefix);
  }
};

template <>
struct Step<modules::environment::GatheringComponent> {
  static void preset(modules::environment::GatheringComponent&, const BuildContext&) {}
  static void read(modules::environment::GatheringComponent& gathering, const BuildContext& context) {
    modules::environment::read_gathering_component(gathering, context.prefix, context.config);
  }
};

template <>
struct Step<modules::environment::RecoverComponent> {
  static void preset(modules::environment::RecoverComponent&, const BuildContext&) {}
  static void read(modules::environment::RecoverComponent& recover, const BuildContext& context) {
    modules::environment::read_recover_component(recover, context.prefix, context.config);
  }
};

// ".lifetime", seconds; 0 when missing.
template <>
struct Step<modules::environment::LifetimeComponent> {
  static void preset(modules::environment::LifetimeComponent&, const BuildContext&) {}
  static void read(modules::environment::LifetimeComponent& lifetime, const BuildContext& context) {
    modules::environment::read_lifetime_component(lifetime, context.prefix, context.config);
  }
};

// Heat sources (stations, fire, warm floors): 0, then ".temperature.affect_distance".
template <>
struct Step<modules::environment::HeatComponent> {
  static void preset(modules::environment::HeatComponent& heat, const BuildContext&) {
    heat = modules::environment::HeatComponent{};
  }
  static void read(modules::environment::HeatComponent& heat, const BuildContext& context) {
    modules::environment::read_heat_component(heat, context.prefix, context.config);
  }
};

// Boost pads and travolators: nothing touching, speed 0, then ".boostpad.speed";
// a kind's direction offset is its row's constant.
template <>
struct Step<modules::environment::BoostPadComponent> {
  static void preset(modules::environment::BoostPadComponent& pad, const BuildContext&) {
    pad = modules::environment::BoostPadComponent{};
  }
  static void read(modules::environment::BoostPadComponent& pad, const BuildContext& context) {
    modules::environment::read_boostpad_component(pad, context.prefix, context.config);
  }
};

// No tag multipliers and every number 0; then the ".explosion" keys.
template <>
struct Step<modules::damage::ExplosionComponent> {
  static void preset(modules::damage::ExplosionComponent& explosion, const BuildContext&) {
    explosion = modules::damage::ExplosionComponent{};
  }
  static void read(modules::damage::ExplosionComponent& explosion, const BuildContext& context) {
    modules::damage::read_explosion_component(explosion, context.prefix, context.config);
  }
};


// Creatures and shooting towers: every list empty, radii 0, no target; then
// ".behavior.priorities" and the other search keys.
template <>
struct Step<modules::ai::TargetSearchComponent> {
  static void preset(modules::ai::TargetSearchComponent& search, const BuildContext&) {
    search = modules::ai::TargetSearchComponent{};
  }
  static void read(modules::ai::TargetSearchComponent& search, const BuildContext& context) {
    modules::ai::read_behavior_priorities(search, context.prefix, context.config);
  }
};

}  // namespace velmoran::entities::prefab

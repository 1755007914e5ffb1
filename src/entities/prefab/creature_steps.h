#pragma once
// The steps of the components that creatures carry (farm animals, monsters
// and the creatures built after them): buffs, speed, behaviour tuning,
// culling, experience, explosion, built-in shield, day and light damage,
// growing up, death spawn, path agent, and the creature sets themselves. The
// components without a step (velocity, input, character, initial position,
// the markers) start at
// their own defaults and have no reader.
#include "entities/prefab/prefab.h"
#include "entities/prefab/steps.h"
#include "modules/ai/components.h"
#include "modules/ai/settings.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/character/settings.h"
#include "modules/damage/components.h"
#include "modules/damage/settings.h"
#include "modules/deathspawn/components.h"
#include "modules/deathspawn/settings.h"
#include "modules/environment/components.h"
#include "modules/environment/settings.h"
#include "modules/experience/components.h"
#include "modules/experience/settings.h"
#include "modules/grow/components.h"
#include "modules/grow/settings.h"
#include "modules/pathfinding/components.h"
#include "modules/physics/components.h"
#include "modules/replication/components.h"
#include "modules/replication/settings.h"
#include "modules/transform/components.h"

namespace velmoran::entities::prefab {

// ---- the creature set ------------------------------------------------------------
// Every wandering or hunting creature carries the creature base, in this
// order: kind, the moving body, control, character, vitals, mind, culling.
// A kind adds its own components between the pieces (buffs and experience
// before the kind, a death spawn after the drops, ...).

using CreatureBuffs = Set<modules::buff::BuffComponent>;
using CreatureExperience = Set<modules::experience::ExperienceComponent>;
using CreatureKind = Set<EntityTypeComponent>;
using CreatureBody = Set<modules::physics::VelocityComponent, modules::id::IdComponent, InitialPositionComponent,
                         TransformComponent, modules::physics::PhysicsComponent>;
using CreatureControl = Set<modules::character::InputComponent>;
using CreatureCharacter = Set<modules::character::CharacterComponent, modules::character::SpeedComponent>;
using CreatureVitals = Set<modules::health::HealthComponent>;
// The mind's first half (what it does and whom it fights, what it drops) and
// its second (how it recovers, what it is, the body it follows).
using CreatureAim =
    Set<modules::ai::BehaviorComponent, modules::ai::BehaviorDataComponent, modules::ai::TargetSearchComponent,
        modules::damage::DamageReceiverComponent, modules::dropset::DropSetComponent>;
using CreatureUpkeep = Set<modules::regeneration::RegenerationComponent, modules::tags::TagsComponent,
                           modules::physics::PhysicsSyncTransformMarker>;
using CreatureMind = SetOf<CreatureAim, CreatureUpkeep>;
using CreatureCulling = Set<modules::replication::CullingComponent>;

// The creature base: nineteen components.
using CreatureBase = SetOf<CreatureKind, CreatureBody, CreatureControl, CreatureCharacter, CreatureVitals,
                           CreatureMind, CreatureCulling>;

// The base with buffs first: twenty.
using CreatureSet = SetOf<CreatureBuffs, CreatureBase>;
// The base with buffs and experience first: twenty-one.
using LevelledCreatureSet = SetOf<CreatureBuffs, CreatureExperience, CreatureBase>;

// ---- the steps ----------------------------------------------------------------------

// No buffs; the three lists go out with the first replication.
template <>
struct Step<modules::buff::BuffComponent> {
  static void preset(modules::buff::BuffComponent& buffs, const BuildContext&) {
    buffs = modules::buff::BuffComponent{};
    fresh(buffs.replicated_buffs);
    fresh(buffs.replicated_timeouts);
    fresh(buffs.replicated_max_timeouts);
  }
  static void read(modules::buff::BuffComponent&, const BuildContext&) {}
};

// Speed 0 with multiplier 1, then ".speed.speed".
template <>
struct Step<modules::character::SpeedComponent> {
  static void preset(modules::character::SpeedComponent& speed, const BuildContext&) {
    speed = modules::character::SpeedComponent{.speed = 0.0f, .multiplier = 1.0f};
  }
  static void read(modules::character::SpeedComponent& speed, const BuildContext& context) {
    modules::character::read_speed_config(speed, context.prefix, context.config);
  }
};

// The tree is the row's (each shape built once and shared); the running
// state stays empty: every creature starts its own pass.
template <>
struct Step<modules::ai::BehaviorComponent> {
  static void preset(modules::ai::BehaviorComponent& behavior, const BuildContext&) {
    behavior = modules::ai::BehaviorComponent{};
  }
  static void read(modules::ai::BehaviorComponent&, const BuildContext&) {}
};

// Every tuning value 0 or off, no weapon (345), nothing remembered; then the
// ".behavior.*" keys.
template <>
struct Step<modules::ai::BehaviorDataComponent> {
  static void preset(modules::ai::BehaviorDataComponent& data, const BuildContext&) {
    data = modules::ai::BehaviorDataComponent{};
  }
  static void read(modules::ai::BehaviorDataComponent& data, const BuildContext& context) {
    modules::ai::read_behavior_component(data, context.prefix, context.config);
  }
};

// Timeout and countdown 0, then ".culling.timeout" (the timeout only: the
// countdown restarts from it whenever a player sees the creature).
template <>
struct Step<modules::replication::CullingComponent> {
  static void preset(modules::replication::CullingComponent& culling, const BuildContext&) {
    culling = modules::replication::CullingComponent{};
  }
  static void read(modules::replication::CullingComponent& culling, const BuildContext& context) {
    modules::replication::read_culling_component(culling, context.prefix, context.config);
  }
};

// Level 1 with the default formulas and amounts, then the ".exp.*" keys and
// ".health.start_health".
template <>
struct Step<modules::experience::ExperienceComponent> {
  static void preset(modules::experience::ExperienceComponent& experience, const BuildContext&) {
    experience = modules::experience::default_level_formulas();
    fresh(experience.current_exp);
    fresh(experience.level);
  }
  static void read(modules::experience::ExperienceComponent& experience, const BuildContext& context) {
    modules::experience::read_experience_component(experience, context.prefix, context.config);
  }
};

// Item 1 ("sword"), then ".shield.item".
template <>
struct Step<modules::damage::BuiltInShieldComponent> {
  static void preset(modules::damage::BuiltInShieldComponent& shield, const BuildContext&) {
    shield.item = modules::inventory::item::Sword;
  }
  static void read(modules::damage::BuiltInShieldComponent& shield, const BuildContext& context) {
    modules::damage::read_builtin_shield_component(shield, context.prefix, context.config);
  }
};

// All 0; ".day_damage.timeout" sets the period and the countdown.
template <>
struct Step<modules::environment::DayDamageComponent> {
  static void preset(modules::environment::DayDamageComponent& day, const BuildContext&) {
    day = modules::environment::DayDamageComponent{};
  }
  static void read(modules::environment::DayDamageComponent& day, const BuildContext& context) {
    modules::environment::read_day_damage_component(day, context.prefix, context.config);
  }
};

// All 0; ".light_damage.timeout" sets the period and the countdown.
template <>
struct Step<modules::environment::LightDamageComponent> {
  static void preset(modules::environment::LightDamageComponent& light, const BuildContext&) {
    light = modules::environment::LightDamageComponent{};
  }
  static void read(modules::environment::LightDamageComponent& light, const BuildContext& context) {
    modules::environment::read_light_damage_component(light, context.prefix, context.config);
  }
};

// Nothing left behind, tied to no event; then the ".deathspawn.*" keys.
template <>
struct Step<modules::deathspawn::DeathSpawnComponent> {
  static void preset(modules::deathspawn::DeathSpawnComponent& spawn, const BuildContext&) {
    spawn = modules::deathspawn::DeathSpawnComponent{};
  }
  static void read(modules::deathspawn::DeathSpawnComponent& spawn, const BuildContext& context) {
    modules::deathspawn::read_deathspawn_settings(spawn, context.prefix, context.config);
  }
};

// No path; the first search is due at once and repeats every second.
template <>
struct Step<modules::pathfinding::PathAgent> {
  static void preset(modules::pathfinding::PathAgent& agent, const BuildContext&) {
    agent = modules::pathfinding::PathAgent{};
    agent.repath_timer = 0.0;
    agent.repath_interval = 1.0;
  }
  static void read(modules::pathfinding::PathAgent&, const BuildContext&) {}
};

// Nothing to grow into and no time left (the young kinds' rows name their
// grown kind), then ".spawner.entity_type" and ".spawner.timeout".
template <>
struct Step<modules::grow::GrowingComponent> {
  static void preset(modules::grow::GrowingComponent& growing, const BuildContext&) {
    growing = modules::grow::GrowingComponent{};
  }
  static void read(modules::grow::GrowingComponent& growing, const BuildContext& context) {
    modules::grow::read_spawner_config(growing, context.prefix, context.config);
  }
};

}  // namespace velmoran::entities::prefab

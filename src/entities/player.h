#pragma once
// The player: the character a connected client controls once it has spawned.
// Its 46 components belong to nearly every feature module; this file fixes
// which components a player has, their insertion order and where each
// starting value comes from. What a component means is its module's business.
#include <string_view>
#include <tuple>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/activity/components.h"
#include "modules/buff/components.h"
#include "modules/building/components.h"
#include "modules/character/components.h"
#include "modules/crafting/components.h"
#include "modules/damage/components.h"
#include "modules/environment/components.h"
#include "modules/experience/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/components.h"
#include "modules/minimap/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/progression/components.h"
#include "modules/regeneration/components.h"
#include "modules/resurrection/components.h"
#include "modules/score/components.h"
#include "modules/stamina/components.h"
#include "modules/tags/components.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"
#include "modules/visibility/components.h"

namespace velmoran::entities {

// One public field per component; a caller may replace any of them between
// building and spawning (the network spawn system fills in the connection,
// the analytics identity, the appearance, the experience and others).
struct PlayerBundle {
  modules::accounts::AutoSaveComponent auto_save;
  modules::network::AnticheatComponent anticheat;
  modules::progression::SkillTreeComponent skill_tree;
  modules::physics::PredictedTransformComponent predicted_transform;
  EntityTypeComponent type{EntityType::Player};
  modules::physics::VelocityComponent velocity;
  modules::environment::BorderControllerComponent border_controller;
  modules::id::IdComponent id;
  TransformComponent transform = new_transform_component();
  modules::network::NetworkComponent network;
  modules::physics::PhysicsComponent physics;
  modules::character::InputComponent input;
  modules::character::CharacterComponent character;
  modules::teams::NameComponent name;
  modules::inventory::InventoryComponent inventory;
  modules::interaction::InteractSearchComponent interact_search;
  modules::character::SpeedComponent speed;
  modules::hierarchy::ParentComponent parent;
  modules::health::HealthComponent health;
  modules::resurrection::ResurrectionComponent resurrection;
  modules::building::BuilderComponent builder;
  modules::crafting::CraftComponent craft;
  modules::crafting::RepairItemsComponent repair_items;
  modules::experience::ExperienceComponent experience;
  modules::damage::DamageReceiverComponent damage_receiver;
  modules::minimap::MinimapComponent minimap;
  modules::regeneration::RegenerationComponent regeneration;
  modules::score::ScoreComponent score;
  modules::tags::TagsComponent tags;
  modules::accounts::AppearanceComponent appearance;
  modules::teams::TeamComponent team;
  modules::progression::StatisticsCollectorComponent statistics;
  modules::environment::TemperatureComponent temperature;
  modules::environment::RadiationComponent radiation;
  modules::buff::BuffComponent buff;
  modules::environment::PlatformInstigatorComponent platform_instigator;
  modules::visibility::VisibilityComponent visibility;
  modules::progression::KillCounterComponent kill_counter;
  modules::activity::ActivityComponent activity;
  modules::physics::PhysicsSyncTransformMarker physics_sync;
  modules::crafting::ShopComponent shop;
  modules::stamina::StaminaComponent stamina;
  modules::building::BuildZoneSensorComponent build_zone_sensor;
  modules::character::GrapplingComponent grappling;
  modules::accounts::AmplitudeComponent amplitude;
  modules::interaction::ProgressBarComponent progress_bar;

  // The components in insertion order.
  auto components() {
    return std::tie(auto_save, anticheat, skill_tree, predicted_transform, type, velocity, border_controller, id,
                    transform, network, physics, input, character, name, inventory, interact_search, speed, parent,
                    health, resurrection, builder, craft, repair_items, experience, damage_receiver, minimap,
                    regeneration, score, tags, appearance, team, statistics, temperature, radiation, buff,
                    platform_instigator, visibility, kill_counter, activity, physics_sync, shop, stamina,
                    build_zone_sensor, grappling, amplitude, progress_bar);
  }
};

inline constexpr std::size_t kPlayerComponentCount = 46;

// Reads the player's settings under `prefix` (normally "entities.player") and
// draws a fresh id. Never fails: absent or unreadable settings keep defaults.
PlayerBundle build_player(std::string_view prefix, const Config& config);

// Runs the builder's settings readers without drawing an id or keeping
// anything: the start-up check reads the settings this way.
void read_player_settings(std::string_view prefix, const Config& config);

// Creates the player with all its components now; needs the world exclusively.
ecs::Entity spawn_player(ecs::World& world, PlayerBundle bundle);

// Creates the entity now and inserts its components at the next maintenance;
// safe to call from a running system.
ecs::Entity spawn_player_lazy(ecs::World& world, PlayerBundle bundle);

}  // namespace velmoran::entities

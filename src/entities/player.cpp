/*
 * Builds player bundles from settings and turns them into entities. player_settings runs the
 * feature modules' readers over one PlayerSettings; build_player gets that result through
 * cached_settings and copies it into a bundle with a new id and a minimap entry.
 * read_player_settings runs the same readers and drops the result. The finished bundle goes to
 * spawn_player or spawn_player_lazy.
 */
#include "entities/player.h"

#include <utility>

#include "entities/bundle.h"
#include "modules/building/settings.h"
#include "modules/character/settings.h"
#include "modules/damage/settings.h"
#include "modules/experience/settings.h"
#include "modules/health/settings.h"
#include "modules/id/id_counter.h"
#include "modules/physics/settings.h"
#include "modules/regeneration/settings.h"
#include "modules/stamina/settings.h"
#include "modules/tags/settings.h"
#include "utils/log.h"

namespace velmoran::entities {

// Counts what components() ties, not the fields of the struct, so the constant must change
// together with that list.
static_assert(std::tuple_size_v<decltype(std::declval<PlayerBundle&>().components())> == kPlayerComponentCount);

namespace {

// The components of a player that its settings decide; every other component
// starts at its default.
struct PlayerSettings {
  modules::physics::PhysicsComponent physics = modules::physics::new_physics_component();
  modules::character::SpeedComponent speed;
  modules::health::HealthComponent health;
  modules::building::BuilderComponent builder;
  modules::experience::ExperienceComponent experience = modules::experience::default_level_formulas();
  modules::damage::DamageReceiverComponent damage_receiver;
  modules::regeneration::RegenerationComponent regeneration;
  modules::tags::TagsComponent tags;
  modules::stamina::StaminaComponent stamina;
};

// Each reader works in place on its own field. A further component decided by settings needs a
// field above, a reader call here and a copy in build_player; without the copy the bundle keeps
// its default.
PlayerSettings player_settings(std::string_view prefix, const Config& config) {
  PlayerSettings s;
  modules::physics::read_physics_settings(s.physics, prefix, config);
  modules::character::read_speed_config(s.speed, prefix, config);
  modules::health::read_health_component(s.health, prefix, config);
  modules::building::read_build_radius(s.builder, prefix, config);
  modules::experience::read_experience_component(s.experience, prefix, config);
  modules::damage::read_damage_receiver_types(s.damage_receiver, prefix, config);
  modules::regeneration::read_regeneration_component(s.regeneration, prefix, config);
  modules::tags::read_tags_component(s.tags, prefix, config);
  modules::stamina::read_stamina_component(s.stamina, prefix, config);
  return s;
}

}  // namespace

PlayerBundle build_player(std::string_view prefix, const Config& config) {
  PlayerBundle bundle;
  // Drawn here and not in player_settings, so that reading the settings alone uses up no id.
  bundle.id.id = modules::id::next_entity_id();
  const PlayerSettings& s = cached_settings<PlayerSettings, player_settings>(prefix, config);
  bundle.physics = s.physics;
  bundle.speed = s.speed;
  bundle.health = s.health;
  bundle.builder = s.builder;
  bundle.experience = s.experience;
  bundle.damage_receiver = s.damage_receiver;
  bundle.regeneration = s.regeneration;
  bundle.tags = s.tags;
  bundle.stamina = s.stamina;
  bundle.minimap = modules::minimap::MinimapComponent{.icon = entity_type_code(EntityType::Player), .always_listed = true};
  return bundle;
}

void read_player_settings(std::string_view prefix, const Config& config) { (void)player_settings(prefix, config); }

// The bundle is taken by value and moved on, so a caller that still needs its own passes a copy.
ecs::Entity spawn_player(ecs::World& world, PlayerBundle bundle) {
  VLOG_TRACE("velmoran::entities", "Entity spawned: {}", EntityType::Player);
  return spawn_bundle(world, std::move(bundle));
}

ecs::Entity spawn_player_lazy(ecs::World& world, PlayerBundle bundle) {
  VLOG_TRACE("velmoran::entities", "Entity spawned: {}", EntityType::Player);
  return spawn_bundle_lazy(world, EntityType::Player, std::move(bundle));
}

}  // namespace velmoran::entities

#include "entities/player.h"

#include <utility>

#include "entities/bundle.h"
#include "modules/building/settings.h"
#include "modules/character/settings.h"
#include "modules/damage/settings.h"
#include "modules/experience/settings.h"
#include "modules/health/settings.h"
#include "modules/id/id_counter.h"
#include "modules/inventory/components.h"
#include "modules/physics/settings.h"
#include "modules/regeneration/settings.h"
#include "modules/stamina/settings.h"
#include "modules/tags/settings.h"
#include "utils/log.h"

namespace velmoran::entities {

static_assert(std::tuple_size_v<decltype(std::declval<PlayerBundle&>().components())> == kPlayerComponentCount);

PlayerBundle build_player(std::string_view prefix, const Config& config) {
  PlayerBundle bundle;
  bundle.id.id = modules::id::next_entity_id();
  bundle.network = modules::network::new_network_component();
  bundle.physics = modules::physics::new_physics_component();
  modules::physics::read_physics_settings(bundle.physics, prefix, config);
  bundle.inventory = modules::inventory::new_player_inventory();
  modules::character::read_speed_config(bundle.speed, prefix, config);
  modules::health::read_health_component(bundle.health, prefix, config);
  modules::building::read_build_radius(bundle.builder, prefix, config);
  bundle.experience = modules::experience::default_level_formulas();
  modules::experience::read_experience_component(bundle.experience, prefix, config);
  modules::damage::read_damage_receiver_types(bundle.damage_receiver, prefix, config);
  bundle.minimap = modules::minimap::MinimapComponent{.icon = entity_type_code(EntityType::Player), .always_listed = true};
  modules::regeneration::read_regeneration_component(bundle.regeneration, prefix, config);
  modules::tags::read_tags_component(bundle.tags, prefix, config);
  modules::stamina::read_stamina_component(bundle.stamina, prefix, config);
  return bundle;
}

ecs::Entity spawn_player(ecs::World& world, PlayerBundle bundle) {
  VLOG_TRACE("velmoran::entities", "Entity spawned: {}", EntityType::Player);
  return spawn_bundle(world, std::move(bundle));
}

ecs::Entity spawn_player_lazy(ecs::World& world, PlayerBundle bundle) {
  VLOG_TRACE("velmoran::entities", "Entity spawned: {}", EntityType::Player);
  return spawn_bundle_lazy(world, EntityType::Player, std::move(bundle));
}

}  // namespace velmoran::entities

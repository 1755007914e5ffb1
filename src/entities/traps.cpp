#include "entities/traps.h"

#include <optional>
#include <utility>

#include "entities/bundle.h"
#include "entities/log_target.h"
#include "modules/damage/settings.h"
#include "modules/health/settings.h"
#include "modules/id/id_counter.h"
#include "modules/physics/settings.h"
#include "modules/replication/settings.h"
#include "modules/tags/settings.h"
#include "modules/traps/settings.h"
#include "utils/log.h"

namespace velmoran::entities {

namespace {

// What every trap kind reads, in reading order; the id comes first.
template <class Bundle>
void read_trap_settings(Bundle& bundle, std::string_view prefix, const Config& config) {
  bundle.id.id = modules::id::next_entity_id();
  modules::health::read_health_component(bundle.health, prefix, config);
  bundle.physics = modules::physics::new_physics_component();
  modules::physics::read_physics_settings(bundle.physics, prefix, config);
  // Free, and the empty captive id goes out with the trap's first update.
  bundle.trap.trapped_id = {.value = std::nullopt, .dirty = true};
  modules::traps::read_trap_component(bundle.trap, prefix, config);
  modules::damage::read_damage_receiver_types(bundle.damage_receiver, prefix, config);
  modules::tags::read_tags_component(bundle.tags, prefix, config);
}

LaidTrapBundle build_laid_trap(EntityType kind, std::string_view prefix, const Config& config) {
  LaidTrapBundle bundle;
  bundle.type.kind = kind;
  read_trap_settings(bundle, prefix, config);
  return bundle;
}

template <EntityType kind, class Bundle>
ecs::Entity spawn_now(ecs::World& world, Bundle bundle) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", kind);
  return spawn_bundle(world, std::move(bundle));
}

template <EntityType kind, class Bundle>
ecs::Entity spawn_deferred(ecs::World& world, Bundle bundle) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", kind);
  return spawn_bundle_lazy(world, kind, std::move(bundle));
}

}  // namespace

TrapBundle build_trap(std::string_view prefix, const Config& config) {
  TrapBundle bundle;
  read_trap_settings(bundle, prefix, config);
  modules::replication::read_replication_controller_component(bundle.replication, prefix, config);
  return bundle;
}

LaidTrapBundle build_web_trap(std::string_view prefix, const Config& config) {
  return build_laid_trap(EntityType::WebTrap, prefix, config);
}
LaidTrapBundle build_ice_trap(std::string_view prefix, const Config& config) {
  return build_laid_trap(EntityType::IceTrap, prefix, config);
}
LaidTrapBundle build_slime_trap(std::string_view prefix, const Config& config) {
  return build_laid_trap(EntityType::SlimeTrap, prefix, config);
}

SacrificeCircleBundle build_circle_of_sacrifices(std::string_view prefix, const Config& config) {
  SacrificeCircleBundle bundle;
  read_trap_settings(bundle, prefix, config);
  return bundle;
}

ecs::Entity spawn_trap(ecs::World& world, TrapBundle bundle) {
  return spawn_now<EntityType::Trap>(world, std::move(bundle));
}
ecs::Entity spawn_web_trap(ecs::World& world, LaidTrapBundle bundle) {
  return spawn_now<EntityType::WebTrap>(world, std::move(bundle));
}
ecs::Entity spawn_ice_trap(ecs::World& world, LaidTrapBundle bundle) {
  return spawn_now<EntityType::IceTrap>(world, std::move(bundle));
}
ecs::Entity spawn_slime_trap(ecs::World& world, LaidTrapBundle bundle) {
  return spawn_now<EntityType::SlimeTrap>(world, std::move(bundle));
}

ecs::Entity spawn_circle_of_sacrifices(ecs::World& world, SacrificeCircleBundle bundle) {
  return spawn_now<EntityType::CircleOfSacrifices>(world, std::move(bundle));
}

ecs::Entity spawn_trap_lazy(ecs::World& world, TrapBundle bundle) {
  return spawn_deferred<EntityType::Trap>(world, std::move(bundle));
}
ecs::Entity spawn_web_trap_lazy(ecs::World& world, LaidTrapBundle bundle) {
  return spawn_deferred<EntityType::WebTrap>(world, std::move(bundle));
}
ecs::Entity spawn_ice_trap_lazy(ecs::World& world, LaidTrapBundle bundle) {
  return spawn_deferred<EntityType::IceTrap>(world, std::move(bundle));
}
ecs::Entity spawn_slime_trap_lazy(ecs::World& world, LaidTrapBundle bundle) {
  return spawn_deferred<EntityType::SlimeTrap>(world, std::move(bundle));
}

}  // namespace velmoran::entities

/*
 * Builds and spawns monuments, slot machines, places and spawn points. For monuments and slot
 * machines, a private reader fills a bundle from a settings section; the build functions add a
 * fresh entity id to the result, while the settings functions run the same reader and drop it.
 * Callers may change a built bundle before passing it to a spawn function, and all of these share
 * one path that logs the kind and inserts the bundle.
 */
#include "entities/landmarks.h"

#include <utility>

#include "entities/bundle.h"
#include "entities/log_target.h"
#include "modules/damage/settings.h"
#include "modules/dropset/settings.h"
#include "modules/environment/settings.h"
#include "modules/health/settings.h"
#include "modules/id/id_counter.h"
#include "modules/interaction/settings.h"
#include "modules/physics/settings.h"
#include "modules/regeneration/settings.h"
#include "modules/replication/settings.h"
#include "modules/tags/settings.h"
#include "utils/log.h"

namespace velmoran::entities {

namespace {

// The log line comes first because it reads the kind from the bundle, which the next statement
// moves away. Every bundle type used here must therefore have a type.kind that can be formatted.
template <class Bundle>
ecs::Entity spawn_logged(ecs::World& world, Bundle bundle) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", bundle.type.kind);
  return spawn_bundle(world, std::move(bundle));
}

// Both slot machines carry the slot machine's minimap kind; only the kind and
// the interact kind tell them apart. No id yet.
SlotMachineBundle read_any_slot_machine(EntityType kind, modules::interaction::InteractKind interact,
                                        std::string_view prefix, const Config& config) {
  SlotMachineBundle bundle;
  // Both kinds share one bundle type, so the kind has to be written here; the log line at spawn
  // reads it back.
  bundle.type.kind = kind;
  modules::interaction::read_casino_premium_flag(bundle.casino, prefix, config);
  // The fresh component must be assigned before the settings are read into it; the other way
  // round, the assignment would overwrite them.
  bundle.physics = modules::physics::new_physics_component();
  modules::physics::read_physics_settings(bundle.physics, prefix, config);
  // The icon is 247 for both machines, even though the premium kind's own code is 275.
  bundle.minimap = modules::minimap::MinimapComponent{.icon = entity_type_code(EntityType::SlotMachine), .global = true};
  modules::tags::read_tags_component(bundle.tags, prefix, config);
  bundle.interact.enabled = 1;
  bundle.interact.kind = interact;
  modules::dropset::read_dropset_component(bundle.drop_set, prefix, config);
  modules::damage::read_damage_receiver_types(bundle.damage_receiver, prefix, config);
  modules::health::read_health_component(bundle.health, prefix, config);
  modules::regeneration::read_regeneration_component(bundle.regeneration, prefix, config);
  return bundle;
}

SlotMachineBundle read_slot_machine(std::string_view prefix, const Config& config) {
  return read_any_slot_machine(EntityType::SlotMachine, modules::interaction::InteractKind::SlotMachine, prefix,
                               config);
}

SlotMachineBundle read_premium_slot_machine(std::string_view prefix, const Config& config) {
  return read_any_slot_machine(EntityType::PremiumSlotMachine, modules::interaction::InteractKind::PremiumSlotMachine,
                               prefix, config);
}

// No id yet.
MonumentBundle read_monument(std::string_view prefix, const Config& config) {
  MonumentBundle bundle;
  // Start from a new component and then apply the settings, in that order, since the assignment
  // replaces the whole component.
  bundle.physics = modules::physics::new_physics_component();
  modules::physics::read_physics_settings(bundle.physics, prefix, config);
  modules::environment::read_recover_component(bundle.recover, prefix, config);
  modules::dropset::read_dropset_component(bundle.drop_set, prefix, config);
  modules::replication::read_replication_controller_component(bundle.replication, prefix, config);
  modules::environment::read_monument_component(bundle.monument, prefix, config);
  bundle.minimap = modules::minimap::MinimapComponent{.icon = entity_type_code(EntityType::Monument), .global = true};
  modules::tags::read_tags_component(bundle.tags, prefix, config);
  return bundle;
}

// The reader is a template argument, so one body serves each kind that needs an id. The id is
// drawn only after the read has returned, so a read that throws uses none up.
template <class Bundle, Bundle (*read)(std::string_view, const Config&)>
Bundle with_id(std::string_view prefix, const Config& config) {
  Bundle bundle = read(prefix, config);
  bundle.id.id = modules::id::next_entity_id();
  return bundle;
}

}  // namespace

MonumentBundle build_monument(std::string_view prefix, const Config& config) {
  return with_id<MonumentBundle, read_monument>(prefix, config);
}

SlotMachineBundle build_slot_machine(std::string_view prefix, const Config& config) {
  return with_id<SlotMachineBundle, read_slot_machine>(prefix, config);
}

SlotMachineBundle build_premium_slot_machine(std::string_view prefix, const Config& config) {
  return with_id<SlotMachineBundle, read_premium_slot_machine>(prefix, config);
}

// Runs the full reader only for its effects, such as errors raised by the settings, and discards
// the bundle. It bypasses with_id, so no entity id is drawn.
void read_monument_settings(std::string_view prefix, const Config& config) { (void)read_monument(prefix, config); }

void read_slot_machine_settings(std::string_view prefix, const Config& config) {
  (void)read_slot_machine(prefix, config);
}

void read_premium_slot_machine_settings(std::string_view prefix, const Config& config) {
  (void)read_premium_slot_machine(prefix, config);
}

// Unlike the other builders here, this one assigns no id and reads only the place settings.
PlaceBundle build_place(std::string_view prefix, const Config& config) {
  PlaceBundle bundle;
  modules::interaction::read_place_config(bundle.place, prefix, config);
  return bundle;
}

ecs::Entity spawn_monument(ecs::World& world, MonumentBundle bundle) { return spawn_logged(world, std::move(bundle)); }
// Does the same as the premium version below: the kind spawned is the one stored in the bundle,
// not one implied by the function called.
ecs::Entity spawn_slot_machine(ecs::World& world, SlotMachineBundle bundle) {
  return spawn_logged(world, std::move(bundle));
}
ecs::Entity spawn_premium_slot_machine(ecs::World& world, SlotMachineBundle bundle) {
  return spawn_logged(world, std::move(bundle));
}
ecs::Entity spawn_place(ecs::World& world, PlaceBundle bundle) { return spawn_logged(world, std::move(bundle)); }
ecs::Entity spawn_spawn_point(ecs::World& world, SpawnPointBundle bundle) {
  return spawn_logged(world, std::move(bundle));
}

}  // namespace velmoran::entities

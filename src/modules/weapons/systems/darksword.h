#pragma once
// The dark sword: a character killed at night by a wielder on foot raises a
// shadow unit that serves the killer, until the killer has three. The shadow
// (either of two kinds, even odds) is made at the next world maintenance
// where the victim fell, at half the killer's level.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/character/components.h"
#include "modules/damage/components.h"
#include "modules/deathspawn/spawn.h"
#include "modules/environment/components.h"
#include "modules/experience/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/inventory/components.h"
#include "modules/health/no_health.h"
#include "modules/tags/tags.h"
#include "modules/transform/components.h"

namespace velmoran::modules::weapons {

class DarkSwordSystem {
 public:
  static constexpr std::string_view name = "darksword";
  static constexpr std::string_view timer_name = "DarkSwordSystem";
  using Reads = ecs::Types<environment::DayTime, health::HealthComponent, damage::DamageReceiverComponent,
                           TransformComponent, tags::Tags, inventory::InventoryComponent, hierarchy::ParentComponent,
                           character::CharacterComponent, entities::EntityTypeComponent, id::IdComponent,
                           experience::ExperienceComponent>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics>;

  explicit DarkSwordSystem(deathspawn::OwnedUnitSpawner spawn = &deathspawn::spawn_child_entity_at) : spawn_(spawn) {}

  void setup(ecs::World& world) { no_health_.setup(world); }
  void dispose(ecs::World& world) { no_health_.dispose(world); }
  void run(ecs::World& world);

 private:
  health::NoHealthSet no_health_;
  deathspawn::OwnedUnitSpawner spawn_;
};

}  // namespace velmoran::modules::weapons

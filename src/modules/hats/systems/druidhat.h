#pragma once
// The druid hat: a character killed by a wearer may raise a wolf that serves
// the wearer, while the wearer has fewer wolves than the hat allows. The wolf
// is made at the next world maintenance where the victim fell, at half the
// wearer's level.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/damage/components.h"
#include "modules/deathspawn/spawn.h"
#include "modules/experience/components.h"
#include "modules/hats/settings.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/inventory/components.h"
#include "modules/health/no_health.h"
#include "modules/tags/tags.h"
#include "modules/transform/components.h"

namespace velmoran::modules::hats {

class DruidHatSystem {
 public:
  static constexpr std::string_view name = "druidhat";
  static constexpr std::string_view timer_name = "DruidHatSystem";
  using Reads = ecs::Types<health::HealthComponent, damage::DamageReceiverComponent, TransformComponent, tags::Tags,
                           inventory::InventoryComponent, hierarchy::ParentComponent, entities::EntityTypeComponent,
                           id::IdComponent, experience::ExperienceComponent>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics>;

  explicit DruidHatSystem(const Config& config) : DruidHatSystem(read_spawn_hat_settings(config, "druidhat")) {}
  explicit DruidHatSystem(SpawnHatSettings settings,
                          deathspawn::OwnedUnitSpawner spawn = &deathspawn::spawn_child_entity_at)
      : settings_(settings), spawn_(spawn) {}

  void setup(ecs::World& world) { no_health_.setup(world); }
  void dispose(ecs::World& world) { no_health_.dispose(world); }
  void run(ecs::World& world);

 private:
  health::NoHealthSet no_health_;
  SpawnHatSettings settings_;
  deathspawn::OwnedUnitSpawner spawn_;
};

}  // namespace velmoran::modules::hats

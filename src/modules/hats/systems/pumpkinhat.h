#pragma once
// The pumpkin hat: while Halloween runs, a character killed by a wearer may scatter candy where it fell; the candy counts as emitted.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/damage/components.h"
#include "modules/drop/components.h"
#include "modules/gameevents/components.h"
#include "modules/hats/settings.h"
#include "modules/health/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/health/no_health.h"
#include "modules/tags/tags.h"
#include "modules/transform/components.h"

namespace velmoran::modules::hats {

class PumpkinHatSystem {
 public:
  static constexpr std::string_view name = "pumpkinhat";
  static constexpr std::string_view timer_name = "PumpkinHatSystem";
  using Reads = ecs::Types<health::HealthComponent, damage::DamageReceiverComponent, TransformComponent, tags::Tags,
                           inventory::InventoryComponent, gameevents::EventManager>;
  using Writes = ecs::Types<ecs::EventChannel<drop::DropEvent>, ecs::EventChannel<accounts::EmissionEvent>, core::gameworld::PerfStatistics>;

  explicit PumpkinHatSystem(const Config& config) : settings_(read_spawn_hat_settings(config, "pumpkinhat")) {}
  // With an items database of its own instead of the process-wide one.
  PumpkinHatSystem(SpawnHatSettings settings, const inventory::ItemsDatabase& database)
      : settings_(settings), database_(&database) {}

  void setup(ecs::World& world) { no_health_.setup(world); }
  void dispose(ecs::World& world) { no_health_.dispose(world); }
  void run(ecs::World& world);

 private:
  health::NoHealthSet no_health_;
  SpawnHatSettings settings_;
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
  bool warned_no_candy_ = false;
};

}  // namespace velmoran::modules::hats

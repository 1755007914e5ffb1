#pragma once
// The spider sword: a hit made with it may tear an item out of the target's
// hands, hat slot or shield slot and throw it on the ground beside the
// target. Each hit of the tick's damage list made with the sword (by an
// attacker still holding it) takes one draw against the grab chance; the slot
// is picked at random among those that can give something. Nothing is torn
// out on a trade server.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"
#include "modules/drop/components.h"
#include "modules/gamemode/components.h"
#include "modules/inventory/components.h"
#include "modules/transform/components.h"
#include "modules/weapons/settings.h"

namespace velmoran::modules::weapons {

class SpiderSwordSystem {
 public:
  static constexpr std::string_view name = "spidersword";
  static constexpr std::string_view timer_name = "SpiderSwordSystem";
  using Reads = ecs::Types<damage::DamageEvents, gamemode::GameModeResource, TransformComponent>;
  using Writes = ecs::Types<inventory::InventoryComponent, ecs::EventChannel<drop::DropEvent>,
                            core::gameworld::PerfStatistics>;

  explicit SpiderSwordSystem(const Config& config) : settings_(read_spider_sword_settings(config)) {}
  explicit SpiderSwordSystem(const SpiderSwordSettings& settings) : settings_(settings) {}

  void run(ecs::World& world);

 private:
  SpiderSwordSettings settings_;
};

}  // namespace velmoran::modules::weapons

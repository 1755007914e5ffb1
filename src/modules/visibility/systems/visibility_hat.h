#pragma once
// Sets every player's visibility once a tick from the stealth it wears or
// drinks: the thief hat hides a wearer standing still at night, the disguise
// hat one that stays idle, the invisibility potion its drinker while it
// runs, the illusion hat its wearer during its effect. Hitting or being hit
// reveals at once; in the game mode "trade" nobody can hide.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/building/components.h"
#include "modules/character/components.h"
#include "modules/damage/damage_event.h"
#include "modules/environment/components.h"
#include "modules/gamemode/components.h"
#include "modules/illusionhat/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/invisiblepotion/components.h"
#include "modules/visibility/components.h"
#include "modules/visibility/settings.h"

namespace velmoran::modules::visibility {

class VisibilityHatSystem {
 public:
  static constexpr std::string_view name = "visibility_hat";
  static constexpr std::string_view timer_name = "VisibilityHatSystem";
  using Reads = ecs::Types<character::InputComponent, inventory::InventoryComponent, building::BuilderComponent,
                           invisiblepotion::InvisiblePotionComponent, illusionhat::IllusionHatComponent,
                           damage::DamageEvents, environment::DayTime, gamemode::GameModeResource,
                           core::gameworld::Time>;
  using Writes = ecs::Types<VisibilityComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<VisibilityComponent>;

  explicit VisibilityHatSystem(const Config& config) : settings_(read_stealth_hat_settings(config)) {}
  // With an items database of its own instead of the process-wide one.
  VisibilityHatSystem(const Config& config, const inventory::ItemsDatabase& database)
      : settings_(read_stealth_hat_settings(config)), database_(&database) {}

  void run(ecs::World& world);

 private:
  StealthHatSettings settings_;
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
};

}  // namespace velmoran::modules::visibility

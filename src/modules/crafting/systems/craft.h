#pragma once
// The end of the craft pipeline.
//
// `craft_limit_to_fit` lowers each request's count to the crafts whose items
// the inventory takes in (at least one: what does not fit is dropped at the
// player's feet); it answers nothing.
//
// `craft` takes the ingredients, gives the items (InventoryAddEvent "craft")
// and answers flag true, reason 4. The items' source is the crafter's user id,
// and a personal kind is bound to the crafter (its owner tag); a player
// without a user id makes them unbound and without a source. With `analytics.every_n_craft_send` n > 0
// one craft in n on average is reported as "player_craft"; n <= 0 reports none.
// The items made count as crafted in the crafter's statistics, and every craft
// earns the crafter craft experience (an ExperienceEvent of kind Craft).
#include <cstdint>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/crafting/components.h"
#include "modules/id/components.h"
#include "modules/experience/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/stats/components.h"

namespace velmoran::modules::crafting {

class CraftSystemLimitByInventoryPlaces {
 public:
  static constexpr std::string_view name = "craft_limit_to_fit";
  static constexpr std::string_view timer_name = "CraftSystemLimitByInventoryPlaces";
  using Reads = ecs::Types<Recipes, inventory::InventoryComponent>;
  using Writes = ecs::Types<CraftComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CraftComponent>;

  CraftSystemLimitByInventoryPlaces() = default;
  explicit CraftSystemLimitByInventoryPlaces(const inventory::ItemsDatabase& database) : database_(&database) {}

  void run(ecs::World& world);

 private:
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
};

class CraftSystem {
 public:
  static constexpr std::string_view name = "craft";
  static constexpr std::string_view timer_name = "CraftSystem";
  using Reads = ecs::Types<Recipes, authentication::AuthenticationComponent, id::IdComponent>;
  using Writes = ecs::Types<CraftComponent, inventory::InventoryComponent, network::NetworkComponent,
                            ecs::EventChannel<inventory::InventoryAddEvent>, ecs::EventChannel<experience::ExperienceEvent>,
                            ecs::EventChannel<accounts::AnalyticsEvent>, stats::StatisticsData,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CraftComponent>;

  explicit CraftSystem(const Config& config);
  CraftSystem(std::int32_t every_n_send, const inventory::ItemsDatabase& database)
      : every_n_send_(every_n_send), database_(&database) {}

  void run(ecs::World& world);

  std::int32_t every_n_send() const { return every_n_send_; }

 private:
  std::int32_t every_n_send_ = 0;
  const inventory::ItemsDatabase* database_ = nullptr;
};

}  // namespace velmoran::modules::crafting

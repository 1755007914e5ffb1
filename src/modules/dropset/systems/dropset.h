#pragma once
// Death drops: when an entity with drop sets dies, its allowance (by level,
// plus the killer's bonuses and running "increased drop" events) is spent on
// randomly chosen sets; the killer's skin and hat multiply some coins, a
// killed enemy may add a rare crate, and every resulting stack falls at the
// place of death with its own random direction.
#include <optional>
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/actions/components.h"
#include "modules/buff/components.h"
#include "modules/death/components.h"
#include "modules/drop/components.h"
#include "modules/dropset/components.h"
#include "modules/environment/components.h"
#include "modules/experience/components.h"
#include "modules/gameevents/components.h"
#include "modules/hierarchy/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/tags/components.h"

namespace velmoran::modules::dropset {

class DropSetSystem {
 public:
  static constexpr std::string_view name = "dropset";
  static constexpr std::string_view timer_name = "DropSetSystem";
  using Reads = ecs::Types<ecs::EventChannel<death::DeathEvent>, DropSetComponent, experience::ExperienceComponent,
                           hierarchy::ChildComponent, entities::EntityTypeComponent, inventory::InventoryComponent,
                           buff::BuffComponent, accounts::AppearanceComponent, actions::ActionSpawnMarker,
                           tags::TagsComponent, environment::DayTime, gameevents::EventManager,
                           core::gameworld::Time>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics, drop::DropRateManager, ecs::EventChannel<drop::DropEvent>,
                            ecs::EventChannel<accounts::EmissionEvent>>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<death::DeathEvent>>;

  DropSetSystem() = default;
  // Makes rolled crates from `database` instead of the process-wide one.
  explicit DropSetSystem(const inventory::ItemsDatabase& database) : database_(&database) {}

  // Registers the reader of the deaths here, with the world to itself: the
  // other readers of the channel may run beside this system.
  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  void drop_for(ecs::World& world, const death::DeathEvent& death);

  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
  std::optional<ecs::ReaderId> deaths_;
};

}  // namespace velmoran::modules::dropset

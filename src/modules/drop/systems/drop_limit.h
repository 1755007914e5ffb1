#pragma once
// Keeps the number of lying items of each kind in check. Visiting the items
// in entity order with a running count per kind, an item whose kind still
// counts more than `drop.hard_limit` expires at once, one that counts more
// than `drop.soft_limit` ages `drop.time_multiplier` times faster, and the
// last `soft_limit` of each kind age normally. Items that a platform holds are
// neither counted nor touched: they belong to the platform, not to the floor.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/system_registry.h"
#include "modules/drop/components.h"
#include "modules/drop/settings.h"
#include "modules/environment/components.h"
#include "modules/inventory/components.h"

namespace velmoran::modules::drop {

class DropLimitSystem {
 public:
  static constexpr std::string_view name = "drop_limit";
  static constexpr std::string_view timer_name = "DropLimitSystem";
  using Reads = ecs::Types<core::gameworld::Time, DropComponent, inventory::ItemPlatformComponent>;
  using Writes = ecs::Types<environment::LifetimeComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<DropComponent>;

  explicit DropLimitSystem(const Config& config) : DropLimitSystem(read_drop_limits(config)) {}
  explicit DropLimitSystem(DropLimits limits);

  void run(ecs::World& world);

 private:
  DropLimits limits_;
  // Items per kind, indexed by the kind's number; only the kinds seen in a
  // run are set, and cleared again at its end.
  std::vector<std::uint64_t> counts_;
  std::vector<inventory::ItemType> seen_kinds_;
  std::vector<ecs::Entity> held_;
};

}  // namespace velmoran::modules::drop

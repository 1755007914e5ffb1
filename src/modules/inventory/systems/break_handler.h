#pragma once
// Refills the place of a worn-out item: when a player's item breaks in a
// grid slot or on the shield slot, the stack of the same kind in the lowest
// grid slot moves into the emptied place. Only the grid is searched; the
// cursor and the hat slot are never used.
#include <optional>
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/inventory/components.h"

namespace velmoran::modules::inventory {

class BreakItemHandlerSystem {
 public:
  static constexpr std::string_view name = "break_handler";
  static constexpr std::string_view timer_name = "BreakItemHandlerSystem";
  using Reads = ecs::Types<ecs::EventChannel<BreakItemEvent>>;
  using Writes = ecs::Types<InventoryComponent, core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  std::optional<ecs::ReaderId> reader_;
};

// Moves the lowest grid stack of the broken kind into the broken place when
// that place is empty; false when nothing moved.
bool replace_broken_item(InventoryComponent& inventory, const BreakItemEvent& broken);

}  // namespace velmoran::modules::inventory

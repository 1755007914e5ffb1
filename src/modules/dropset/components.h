#pragma once
// What an entity drops when it is destroyed: weighted drop sets and the
// allowance a death is worth. The same set records serve item platforms.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ecs/component.h"
#include "modules/gamemode/game_event_kind.h"
#include "modules/inventory/item_stack.h"

namespace velmoran::modules::dropset {

// When a drop set may be chosen.
enum class DropSetSchedule : std::uint8_t {
  allday,
  daily,
  nightly,
  event,
  nightlyevent,
  dailyevent,
};

// A set's schedule; the three event schedules name the game event that must
// be current.
struct DropSetType {
  DropSetSchedule schedule = DropSetSchedule::allday;
  std::optional<gamemode::GameEventKind> event;  // present exactly for the event schedules
};

// One weighted set of a drop-set list.
struct DropSet {
  std::uint64_t id = 0;  // position in its list, from 0
  DropSetType type;
  std::int32_t chance = 0;   // weight in the random choice
  std::int32_t limit = -1;   // most choices per death; negative: unlimited
  std::int32_t level = 0;    // 0: any level, else only deaths of exactly this level
  std::int32_t cost = 1;     // allowance spent when chosen; 0 or less: never chosen
  std::vector<inventory::ItemStack> items;
};

struct DropSetComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::vector<DropSet> sets;
  // Base allowance by level: entry i is for level i + 1.
  std::vector<std::int32_t> allowance;
  std::int32_t experience = 0;
  bool prevent_bonus_allowance = false;
  bool rate_limited = false;
};

}  // namespace velmoran::modules::dropset

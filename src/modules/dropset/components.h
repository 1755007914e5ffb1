#pragma once
// What an entity drops when it is destroyed: weighted drop sets and the
// allowance a death is worth. The same set records serve item platforms.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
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

// The drop sets of an entity. Every entity of a kind reads the same sets from
// the settings, so they share one table: copying a list shares it, and
// changing a list (push_back) first gives it a table of its own.
class DropSetList {
 public:
  DropSetList() = default;
  DropSetList(std::vector<DropSet> sets)  // NOLINT(google-explicit-constructor): a list is its sets
      : sets_(sets.empty() ? nullptr : std::make_shared<std::vector<DropSet>>(std::move(sets))) {}
  // Shares `sets` with whoever else holds it.
  explicit DropSetList(std::shared_ptr<const std::vector<DropSet>> sets)
      : sets_(std::const_pointer_cast<std::vector<DropSet>>(std::move(sets))) {}

  std::size_t size() const { return sets_ ? sets_->size() : 0; }
  bool empty() const { return size() == 0; }
  const DropSet& operator[](std::size_t index) const { return (*sets_)[index]; }
  const DropSet* begin() const { return sets_ ? sets_->data() : nullptr; }
  const DropSet* end() const { return begin() + size(); }
  operator std::span<const DropSet>() const { return {begin(), size()}; }  // NOLINT(google-explicit-constructor)

  void push_back(DropSet set) { own().push_back(std::move(set)); }

  // True when both lists read one table.
  bool shares_table_with(const DropSetList& other) const { return sets_ != nullptr && sets_ == other.sets_; }

 private:
  std::vector<DropSet>& own() {
    if (!sets_) {
      sets_ = std::make_shared<std::vector<DropSet>>();
    } else if (sets_.use_count() > 1) {
      sets_ = std::make_shared<std::vector<DropSet>>(*sets_);
    }
    return *sets_;
  }

  // Never changed while another list holds it (see own()).
  std::shared_ptr<std::vector<DropSet>> sets_;
};

struct DropSetComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  DropSetList sets;
  // Base allowance by level: entry i is for level i + 1.
  std::vector<std::int32_t> allowance;
  std::int32_t experience = 0;
  bool prevent_bonus_allowance = false;
  bool rate_limited = false;
};

}  // namespace velmoran::modules::dropset

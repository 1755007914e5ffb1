#include "modules/crafting/stations.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modules/inventory/grid.h"
#include "modules/inventory/item_stack.h"

namespace velmoran::modules::crafting {
namespace {

const SmelterRecipe* recipe_for(const SmelterComponent& smelter, const inventory::ItemStack& stack) {
  for (const SmelterRecipe& recipe : smelter.map) {
    if (recipe.source == stack.kind() && recipe.source_count > 0 && stack.count >= recipe.source_count) return &recipe;
  }
  return nullptr;
}

void stop_run(SmelterComponent& smelter, interaction::ProgressBarComponent& bar) {
  if (smelter.is_processing.get()) smelter.is_processing.set(false);
  if (smelter.timeout.get() != 0.0f) smelter.timeout.set(0.0f);
  stop_progress(bar);
}

}  // namespace

void show_progress_image(interaction::ProgressBarComponent& bar, inventory::ItemType kind) {
  const std::string name(inventory::item_type_name(kind));
  if (bar.image.get() != name) bar.image.set(name);
}

void show_progress(interaction::ProgressBarComponent& bar, float progress, float rate, SteadyTime now) {
  if (bar.started.get() && std::abs(rate - bar.speed.get()) <= 0.001f) {
    const double elapsed = std::chrono::duration<double>(now - *bar.started.get()).count();
    const double shown = std::min(1.0, bar.progress.get() + bar.speed.get() * elapsed);
    if (std::abs(shown - progress) <= 0.01) return;
  }
  bar.progress.set(progress);
  bar.speed.set(rate);
  bar.started.set(now);
}

void stop_progress(interaction::ProgressBarComponent& bar) {
  if (!bar.started.get()) return;
  bar.started.set(std::nullopt);
  bar.progress.set(0.0f);
  bar.speed.set(0.0f);
}

bool repair_box_step(RepairComponent& box, inventory::Grid& items, interaction::ProgressBarComponent& bar, double delta,
                     const inventory::ItemsDatabase& database, SteadyTime now) {
  box.timer -= delta;
  if (box.timer >= 0.0) return false;
  bool repaired = false;
  box.timer = box.timeout;
  std::optional<inventory::ItemType> last_seen;
  double fractions = 0.0;
  int still_worn = 0;
  for (inventory::Slot& slot : items.slots) {
    if (!slot.stack) continue;
    last_seen = slot.stack->kind();
    const inventory::ItemInfo* record = inventory::find_item_info(database, slot.stack->kind());
    if (record == nullptr || record->durability <= 0) continue;  // nothing to repair towards
    const std::int32_t full = record->durability;
    std::int32_t& durability = slot.stack->item.durability;
    if (durability >= full) continue;
    const auto gain = static_cast<std::int64_t>(std::ceil(static_cast<double>(full) * box.speed / 100.0));
    if (gain == 0) continue;  // a box of speed 0 changes nothing and shows no work
    durability = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{durability} + gain, 0, full));
    repaired = true;
    slot.is_dirty = true;
    items.is_dirty = true;
    // The bar shows the items still on their way up to full.
    if (gain > 0 && durability < full) {
      fractions += static_cast<double>(durability) / full;
      ++still_worn;
    }
  }
  if (last_seen) show_progress_image(bar, *last_seen);
  if (still_worn > 0) {
    // A box without a period repairs once every tick; its bar shows where the
    // items stand without running on (a rate over a period of 0 would be no number).
    const double rate = box.timeout > 0.0 ? box.speed / 100.0 / box.timeout : 0.0;
    show_progress(bar, static_cast<float>(fractions / still_worn), static_cast<float>(rate), now);
  } else {
    stop_progress(bar);
  }
  return repaired;
}

std::uint32_t contents_fingerprint(const inventory::Grid& items) {
  std::uint32_t key = 0;
  for (std::size_t i = 0; i < items.slots.size(); ++i) {
    const auto& stack = items.slots[i].stack;
    if (!stack) continue;
    const auto weight = static_cast<std::uint32_t>(i + 1);
    key += weight * (static_cast<std::uint32_t>(stack->kind()) * 65599u + static_cast<std::uint32_t>(stack->count));
  }
  return key;
}

bool smelter_step(SmelterComponent& smelter, inventory::Grid& items, interaction::ProgressBarComponent& bar,
                  double delta, const inventory::ItemsDatabase& database, SteadyTime now) {
  const std::uint32_t key = contents_fingerprint(items);
  if (key != smelter.contents_key) {
    smelter.contents_key = key;
    const bool empty = std::none_of(items.slots.begin(), items.slots.end(), [](const auto& s) { return s.stack.has_value(); });
    if (smelter.is_empty.get() != empty) smelter.is_empty.set(empty);
    float run = 0.0f;
    bool matched = false;
    for (const inventory::Slot& slot : items.slots) {
      if (!slot.stack) continue;
      if (const SmelterRecipe* recipe = recipe_for(smelter, *slot.stack)) {
        matched = true;
        run = std::max(run, recipe->timeout);
      }
    }
    if (!matched) {
      stop_run(smelter, bar);
      return false;
    }
    smelter.timeout.set(run);
    smelter.current_max_timeout.set(run);
    smelter.is_processing.set(true);
  }
  if (!smelter.is_processing.get()) return false;

  smelter.timeout.set(smelter.timeout.get() - static_cast<float>(delta));
  const float length = smelter.current_max_timeout.get();
  if (length > 0.0f) {
    show_progress(bar, std::clamp(1.0f - smelter.timeout.get() / length, 0.0f, 1.0f), 1.0f / length, now);
  } else {
    // A run of no length is done as it starts: a full bar that does not move.
    show_progress(bar, 1.0f, 0.0f, now);
  }
  if (smelter.timeout.get() >= 0.0f) return false;

  // The run is over: every matching stack gives up whole batches of its
  // source, the rest of it staying in its slot. A stack whose products would
  // not fit beside what stays is left as it is: nothing is smelted away.
  bool smelted = false;
  for (std::size_t i = 0; i < items.slots.size(); ++i) {
    const auto& source = items.slots[i].stack;
    if (!source) continue;
    const SmelterRecipe* recipe = recipe_for(smelter, *source);
    // A copy carrying the target kind: a crate or key made here stays one,
    // though it borrows the record of logs.
    std::optional<inventory::ItemInfo> target =
        recipe == nullptr ? std::nullopt : inventory::find_item_record_in(database, recipe->target);
    if (!target) continue;
    const std::uint64_t batches = source->count / recipe->source_count;
    const std::uint64_t left = source->count - batches * recipe->source_count;
    inventory::Grid trial = items;
    if (left == 0) {
      trial.slots[i].stack.reset();
    } else {
      trial.slots[i].stack->count = left;
    }
    trial.slots[i].is_dirty = true;
    trial.is_dirty = true;
    if (batches > 0 && recipe->target_count > 0) {
      if (inventory::add_stack_to_grid(trial, inventory::make_item_stack(std::move(*target), batches * recipe->target_count))) {
        continue;
      }
    }
    items = std::move(trial);
    smelted = true;
  }
  smelter.is_processing.set(false);
  smelter.timeout.set(0.0f);
  stop_progress(bar);
  return smelted;
}

}  // namespace velmoran::modules::crafting

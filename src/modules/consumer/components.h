#pragma once
// A station that burns fuel items: players fill it by interacting with it,
// and it burns `consume_speed` items every `consume_timeout` seconds while it
// holds any.
#include <cstdint>

#include "core/ecs/component.h"
#include "modules/inventory/item_kinds.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::consumer {

struct ConsumerComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // The fill level `item_count` / `item_count_max` sent to clients; see
  // `fill_level`. Flagged changed but not set until first written.
  ReplicatedField<float> progress{0.0f, false, true};
  // Seconds left until the next burn, and the time between two burns.
  double time_left = 0.0;
  double consume_timeout = 0.0;
  // Fuel items held now, and the capacity.
  std::int32_t item_count = 0;
  std::int32_t item_count_max = 0;
  // The most items taken from a player in one interaction.
  std::int32_t consume_chunk = 0;
  // Items burnt at each burn.
  std::int32_t consume_speed = 0;
  // The fuel item.
  inventory::ItemType item_type = inventory::item::Sword;
};

// The fill level of `item_count` items in a capacity of `item_count_max`; 0
// when the capacity is 0 or negative (never a division by zero, never NaN).
inline float fill_level(std::int32_t item_count, std::int32_t item_count_max) {
  if (item_count_max <= 0) return 0.0f;
  return static_cast<float>(item_count) / static_cast<float>(item_count_max);
}

// Writes the consumer's fill level into `progress`, both flags raised. Both
// the filling interaction and the burning step call it after changing
// `item_count`.
inline void update_progress(ConsumerComponent& consumer) {
  consumer.progress.set(fill_level(consumer.item_count, consumer.item_count_max));
}

}  // namespace velmoran::modules::consumer

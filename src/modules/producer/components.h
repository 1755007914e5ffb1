#pragma once
// A world object that fills up with items over time (the resource mines) and
// hands its whole store to a player who interacts with it.
#include <cstdint>
#include <unordered_map>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/inventory/item_kinds.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::producer {

struct ProducerComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // Seconds left until the next production step, and the time between two
  // steps. Both start at the configured period, so that a new producer
  // waits one full period before its first step.
  double time_left = 0.0;
  double produce_timeout = 0.0;
  // Items stored now, and the capacity. The replicated fields are flagged
  // changed but not set until first written.
  ReplicatedField<std::int32_t> item_count{0, false, true};
  ReplicatedField<std::int32_t> item_count_max{0, false, true};
  // Items added per production step.
  std::int32_t produce_speed = 0;
  // The factor on `produce_speed` while the producer is monument-powered.
  float monument_speed_modifier = 0.0f;
  // The item produced.
  ReplicatedField<inventory::ItemType> item_type{inventory::item::Sword, false, true};
};

// World resource: the entities that a monument powers. Only whether an entity
// is a key counts; the flag is not looked at. Nothing enters producers here
// yet, so every producer works at its plain speed.
struct MonumentPoweredEntities {
  std::unordered_map<ecs::Entity, bool> entities;

  bool powers(ecs::Entity e) const { return entities.contains(e); }
};

}  // namespace velmoran::modules::producer

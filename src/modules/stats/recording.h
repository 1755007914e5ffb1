#pragma once
// Recording a statistic for an entity, as the gameplay systems do it: under
// the entity's id, and only while the entity is alive and has one. A world
// without StatisticsData (a system's test world) records nothing.
#include <cstdint>

#include "core/ecs/try_read.h"
#include "core/ecs/world.h"
#include "modules/id/components.h"
#include "modules/stats/components.h"

namespace velmoran::modules::stats {

inline void record_statistic_for(ecs::World& world, ecs::Entity entity, std::uint64_t event) {
  if (!world.is_alive(entity)) return;
  const auto* id = ecs::try_get<id::IdComponent>(world, entity);
  if (id == nullptr) return;
  if (auto* data = world.try_fetch_mut<StatisticsData>()) record_statistic(*data, id->id, event);
}

}  // namespace velmoran::modules::stats

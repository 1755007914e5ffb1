#pragma once
// `spatial_hash`: registers entities in the hash when they get a transform,
// moves them when the physics sync flagged `position_changed`, drops them
// when they lose the transform.
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/argconfig/config.h"
#include "core/ecs/change_sets.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"

namespace velmoran::modules::spatial {

class SpatialHashSystem {
 public:
  static constexpr std::string_view name = "spatial_hash";
  static constexpr std::string_view timer_name = "SpatialHashSystem";
  using Writes = ecs::Types<SpatialHash, TransformComponent, core::gameworld::PerfStatistics>;

  SpatialHashSystem() = default;
  explicit SpatialHashSystem(const Config&) {}

  void setup(ecs::World& world);
  void run(ecs::World& world);
  void dispose(ecs::World& world);

 private:
  ecs::ReaderId reader_id_;
  ecs::ChangeSets changes_;
  std::unordered_map<std::uint32_t, ecs::Entity> registered_by_index_;
};

}  // namespace velmoran::modules::spatial

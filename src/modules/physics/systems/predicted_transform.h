#pragma once
// `predicted_transform`: keeps the last five positions of entities that carry
// a PredictedTransformComponent, so others can estimate where they head.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/physics/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::physics {

// Appends a sample and drops the oldest beyond the five newest.
void push_predicted_sample(PredictedTransformComponent& history, double time, Vec2 position);

class PredictedTransformSystem {
 public:
  static constexpr std::string_view name = "predicted_transform";
  static constexpr std::string_view timer_name = "PredictedTransformSystem";
  using Reads = ecs::Types<TransformComponent, core::gameworld::Time>;
  using Writes = ecs::Types<PredictedTransformComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<PredictedTransformComponent>;

  PredictedTransformSystem() = default;
  explicit PredictedTransformSystem(const Config&) {}

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::physics

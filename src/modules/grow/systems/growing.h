#pragma once
// `growing`: young animals grow up. Each run, for every young animal with a
// position, its timer falls by the tick's seconds; at 0 or below the young
// one is deleted and an adult of its `entity_type` is made at the next
// maintenance (spawn_at.h) with its position and rotation. The adult takes
// the young one's place in every farm that counted it.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/farm/components.h"
#include "modules/grow/components.h"
#include "modules/spawner/spawn_at.h"
#include "modules/transform/components.h"

namespace velmoran::modules::grow {

class GrowingSystem {
 public:
  static constexpr std::string_view name = "growing";
  static constexpr std::string_view timer_name = "GrowingSystem";
  using Reads = ecs::Types<core::gameworld::Time, TransformComponent>;
  using Writes = ecs::Types<GrowingComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<GrowingComponent>;

  GrowingSystem() = default;
  explicit GrowingSystem(spawner::EntityMaker make) : make_(make) {}

  void run(ecs::World& world);

 private:
  spawner::EntityMaker make_ = spawner::factory_maker();
};

}  // namespace velmoran::modules::grow

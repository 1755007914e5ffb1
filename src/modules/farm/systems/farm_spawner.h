#pragma once
// `farm_spawner`: farms breed their animals. Each run, for every farm with a
// position:
//   1. an animal found dead keeps its place for 6 more ticks, then leaves
//      the farm's count;
//   2. with `count` animals counted the farm rests;
//   3. a farm with a capacity that has spent it cools down instead: once the
//      cooldown timer has run down it is refilled, and so is the capacity;
//   4. otherwise the spawn timer runs down; at 0 or below it starts again
//      from `timeout`, one unit of capacity is spent, and an animal of one of
//      the farm's kinds (drawn at random; Pig without kinds) is made at the
//      next maintenance half a unit below the farm (spawn_at.h), counted by
//      the farm, and given the farm's parent when the farm has one.
#include <optional>
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/farm/components.h"
#include "modules/hierarchy/components.h"
#include "modules/spawner/spawn_at.h"
#include "modules/transform/components.h"

namespace velmoran::modules::farm {

class FarmSpawnerSystem {
 public:
  static constexpr std::string_view name = "farm_spawner";
  static constexpr std::string_view timer_name = "FarmSpawnerSystem";
  using Reads = ecs::Types<core::gameworld::Time, TransformComponent, hierarchy::ChildComponent>;
  using Writes = ecs::Types<FarmSpawnerComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<FarmSpawnerComponent>;

  // Ticks a dead animal keeps its place.
  static constexpr std::uint64_t kDeadTicks = 6;
  static constexpr float kBelow = 0.5f;

  FarmSpawnerSystem() = default;
  explicit FarmSpawnerSystem(spawner::EntityMaker make) : make_(make) {}

  void run(ecs::World& world);

 private:
  spawner::EntityMaker make_ = spawner::factory_maker();
};

}  // namespace velmoran::modules::farm

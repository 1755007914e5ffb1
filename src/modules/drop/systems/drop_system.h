#pragma once
// Turns each tick's DropEvents and DropFromEntityEvents into lying items. The
// stacks that fall on one spot (rounded position) are normalised together and
// each resulting stack becomes one item at the spot's first position, moving
// along its first direction. The items are created through the deferred
// spawner: they exist from the next world maintenance on.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/system_registry.h"
#include "modules/drop/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::drop {

class DropSystem {
 public:
  static constexpr std::string_view name = "drop_system";
  static constexpr std::string_view timer_name = "DropSystem";
  using Reads = ecs::Types<core::gameworld::Time, TransformComponent, Config>;
  // The channels are written only to register the readers on the first run.
  using Writes = ecs::Types<ecs::EventChannel<DropEvent>, ecs::EventChannel<DropFromEntityEvent>, DropRateManager,
                            core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  struct Spot {
    Vec2f position;
    Vec2f direction;
    std::vector<inventory::ItemStack> stacks;
  };

  void add_to_spot(Vec2f position, Vec2f direction, const inventory::ItemStack& stack);

  ecs::ReaderId drop_reader_;
  ecs::ReaderId from_entity_reader_;
  // This tick's spots in order of their first drop; kept between runs so that
  // their storage is reused.
  std::vector<Spot> spots_;
  std::size_t spot_count_ = 0;
  std::unordered_map<std::uint64_t, std::size_t> spot_index_;
};

}  // namespace velmoran::modules::drop

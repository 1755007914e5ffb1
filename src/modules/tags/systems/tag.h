#pragma once
// Mirrors every entity's TagsComponent into the Tags table. Only entities
// whose component was inserted, changed or removed since the last run are
// touched.
#include <optional>
#include <string_view>

#include "core/ecs/bitset.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/tags/components.h"
#include "modules/tags/tags.h"

namespace velmoran::modules::tags {

class TagSystem {
 public:
  static constexpr std::string_view name = "tag";
  static constexpr std::string_view timer_name = "TagSystem";
  using Reads = ecs::Types<TagsComponent>;
  using Writes = ecs::Types<Tags, core::gameworld::PerfStatistics>;

  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  std::optional<ecs::ReaderId> reader_;
  ecs::BitSet inserted_;
  ecs::BitSet modified_;
  ecs::BitSet removed_;
};

}  // namespace velmoran::modules::tags

#pragma once
// Fills the GUIDTable as GUIDComponents appear and takes a text out when the
// component that registered it goes away. Changing the text of a present
// component does not change the table.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/ecs/change_sets.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/guid/components.h"

namespace velmoran::modules::guid {

class GUIDTrackSystem {
 public:
  static constexpr std::string_view name = "guid_track";
  static constexpr std::string_view timer_name = "GUIDTrackSystem";
  using Writes = ecs::Types<GUIDComponent, GUIDTable, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<GUIDComponent>;

  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  struct Registered {
    ecs::Entity entity;
    std::string guid;  // the text registered, kept so its removal can drop it
  };
  ecs::ReaderId reader_;
  ecs::ChangeSets changes_;
  std::unordered_map<std::uint32_t, Registered> registered_by_index_;
};

}  // namespace velmoran::modules::guid

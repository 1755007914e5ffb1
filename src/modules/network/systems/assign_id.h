#pragma once
// Tells every client whose network component was just inserted (a new
// spectator, or a player that took over the connection) the id of the entity
// it controls, with `AssignId`.
#include <string_view>

#include "core/ecs/bitset.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/id/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::network {

class AssignIdSystem {
 public:
  static constexpr std::string_view name = "assign_id";
  static constexpr std::string_view timer_name = "assign_id_system";
  using Reads = ecs::Types<id::IdComponent>;
  using Writes = ecs::Types<NetworkComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<NetworkComponent>;

  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  ecs::ReaderId reader_;
  // Indices whose network component was inserted since the last run.
  ecs::BitSet inserted_;
};

}  // namespace velmoran::modules::network

#pragma once
// `replication_current_target`: a player whose interaction search changed its
// current target or label is sent InteractSearchComponentRepl, to its own
// connection only: the target's id (left out when there is none) and the
// label, always. Both changed flags are then cleared. Nothing is sent in a
// tick without a change, nor to entities without a connection.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/interaction/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::interact {

class ReplicationCurrentInteractTargetSystem {
 public:
  static constexpr std::string_view name = "replication_current_target";
  static constexpr std::string_view timer_name = "ReplicationCurrentInteractTargetSystem";
  using Writes = ecs::Types<interaction::InteractSearchComponent, network::NetworkComponent,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<network::NetworkComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::interact

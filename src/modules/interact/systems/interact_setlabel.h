#pragma once
// `interact_setlabel`: each label request (kind 8) on a live sign plate that
// is the requesting player's own child opens the label dialog for that
// player alone (`RPCOpenSetLabelDialog` with the plate's id); the text comes
// back as `InputSetLabel`, which the plate step reads.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/environment/plate.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/network/components.h"
#include "modules/interact/requests.h"

namespace velmoran::modules::interact {

class InteractSetLabelSystem {
 public:
  static constexpr std::string_view name = "interact_setlabel";
  static constexpr std::string_view timer_name = "InteractSetLabelSystem";
  using Reads = ecs::Types<environment::PlateComponent, hierarchy::ChildComponent, id::IdComponent>;
  using Writes = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>, network::NetworkComponent,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>>;

  // Opens the request reader before the first tick, so that no request of
  // the first tick is missed.
  void setup(ecs::World& world) { requests_.open(world); }
  void run(ecs::World& world);

 private:
  KindRequests<interaction::InteractKind::Label> requests_;
};

}  // namespace velmoran::modules::interact

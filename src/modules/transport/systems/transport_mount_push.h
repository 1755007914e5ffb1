#pragma once
// `transport_mount_push`: a vehicle with a push-on-mount setting (the sleigh)
// is shoved away from each rider that gets in: `impulse` times the unit
// vector from the rider to its seat joins the vehicle's pushes, which the
// velocity step applies from its next run on and lets die away. Getting out
// never pushes. The reader opens on the first run: riders who got in before
// it are not seen.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/interaction/components.h"
#include "modules/physics/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::transport {

class TransportPushOnMountSystem {
 public:
  static constexpr std::string_view name = "transport_mount_push";
  static constexpr std::string_view timer_name = "transport_push_on_mount_system";
  using Channel = ecs::EventChannel<interaction::CharacterMountTransportEvent>;
  using Reads = ecs::Types<TransportPushOnMountComponent>;
  // The channel is written only to register the reader on the first run.
  using Writes = ecs::Types<Channel, physics::VelocityComponent, core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  ecs::ReaderId reader_;
};

}  // namespace velmoran::modules::transport

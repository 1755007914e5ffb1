#pragma once
// `character_transport_stay`: a rider sitting idle in a Free seat faces where
// its player looks, every tick. In the other seat modes the seat step keeps
// the rider turned with the seat. A seat that is gone or is no seat leaves
// the rider alone.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/character/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::character {

class CharacterTransportStaySystem {
 public:
  static constexpr std::string_view name = "character_transport_stay";
  static constexpr std::string_view timer_name = "CharacterTransportStaySystem";
  using Reads = ecs::Types<InputComponent, CharacterComponent, transport::TransportDriverComponent,
                           transport::TransportSeatComponent>;
  using Writes = ecs::Types<TransformComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::character

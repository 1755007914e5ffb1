#pragma once
// The ground effect the teleporting actions show where an entity leaves and
// where it arrives: RPCGroundEffect (effect 1, teleport) broadcast to the
// clients within 12 units of the point.
#include <cstdint>

#include "modules/network/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::actions {

inline constexpr std::uint32_t kTeleportGroundEffect = 1;
inline constexpr float kGroundEffectRadius = 12.0f;

void queue_ground_effect(network::NetworkBroadcastQueue& broadcasts, Vec2 at);

}  // namespace velmoran::modules::actions

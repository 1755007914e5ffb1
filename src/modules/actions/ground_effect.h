#pragma once
// The teleport's ground effect: RPCGroundEffect {x, y, index 1} sent to the
// clients near a point.
#include "modules/network/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::actions {

// The effect number of the teleport flash, as the clients know it.
inline constexpr std::uint32_t kTeleportGroundEffect = 1;
// How far from the point the broadcast reaches.
inline constexpr float kGroundEffectRadius = 12.0f;

// Queues the effect at `at` as an area broadcast of radius kGroundEffectRadius.
void queue_ground_effect(network::NetworkBroadcastQueue& queue, Vec2 at);

}  // namespace velmoran::modules::actions

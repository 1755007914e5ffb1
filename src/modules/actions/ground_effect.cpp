#include "modules/actions/ground_effect.h"

#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::actions {

void queue_ground_effect(network::NetworkBroadcastQueue& queue, Vec2 at) {
  protos::RPCGroundEffect effect;
  effect.x = at.x;
  effect.y = at.y;
  effect.index = kTeleportGroundEffect;
  queue.push(network::BroadcastToArea{kGroundEffectRadius, at.x, at.y}, protos::make_message(std::move(effect)));
}

}  // namespace velmoran::modules::actions

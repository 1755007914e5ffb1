#include "modules/actions/ground_effect.h"

#include <utility>

#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::actions {

void queue_ground_effect(network::NetworkBroadcastQueue& broadcasts, Vec2 at) {
  protos::RPCGroundEffect effect;
  effect.x = at.x;
  effect.y = at.y;
  effect.index = kTeleportGroundEffect;
  broadcasts.push(network::BroadcastToArea{.radius = kGroundEffectRadius, .x = at.x, .y = at.y},
                  protos::make_message(std::move(effect)));
}

}  // namespace velmoran::modules::actions

#include "modules/character/cut_off.h"

#include <utility>
#include <variant>

#include "core/ecs/try_read.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::character {
namespace {

bool sprays(const CharacterState& state) {
  if (const auto* on_foot = std::get_if<NormalState>(&state)) return on_foot->action == NormalAction::Spraying;
  return std::get<TransportState>(state).action == TransportAction::TransportSpraying;
}

// A use that has a progress bar on the player's screen.
bool shows_progress(const CharacterState& state) {
  const auto* on_foot = std::get_if<NormalState>(&state);
  return on_foot != nullptr && on_foot->action == NormalAction::Using && on_foot->use &&
         on_foot->use->progress_sent_at.has_value();
}

}  // namespace

void announce_cut_off_action(ecs::World& world, ecs::Entity character, const CharacterState& state) {
  if (sprays(state)) {
    const auto* id = ecs::try_get<id::IdComponent>(world, character);
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    if (id != nullptr && broadcasts != nullptr) {
      protos::RPCPlayerStopSpraying stop;
      stop.id = id->id;
      broadcasts->push(network::BroadcastToViewers{character}, protos::make_message(std::move(stop)));
    }
  }
  if (shows_progress(state)) {
    if (auto* client = ecs::try_get_mut<network::NetworkComponent>(world, character)) {
      protos::RPCActiveSlotProgress cleared;
      cleared.progress = 0.0f;
      cleared.speed = 0.0f;
      network::queue_message(*client, std::move(cleared));
    }
  }
}

}  // namespace velmoran::modules::character

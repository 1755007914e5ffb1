#include "modules/character/spray_step.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "modules/character/action_start.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::character {
namespace {

// Whether `target` lies in the spray of a sprayer at `origin` facing `angle`.
bool in_spray_cone(Vec2 origin, float angle, Vec2 target) {
  Vec2 d{target.x - origin.x, target.y - origin.y};
  const float length = d.length();
  if (length > 0.01f) d = {d.x / length, d.y / length};
  return std::cos(angle) * d.x + std::sin(angle) * d.y > kSprayConeCosine;
}

template <class M>
void broadcast(const SprayTurn& turn, ecs::Entity about, M message) {
  if (turn.broadcasts != nullptr) {
    turn.broadcasts->push(network::BroadcastToViewers{about}, protos::make_message(std::move(message)));
  }
}

// Puts out every live fire closer than `reach` to the sprayer in its cone.
void put_out_fires(SprayTurn& turn, const TransformComponent& at, float reach) {
  if (turn.hash == nullptr || turn.fires == nullptr) return;
  const Vec2 origin = at.position.value;
  const float angle = at.rotation.value;
  turn.nearby.clear();
  turn.hash->query_into(origin, kSprayQueryMargin * reach, turn.nearby);
  for (const ecs::Entity target : turn.nearby) {
    if (!turn.world.is_alive(target) || !turn.fires->contains(target)) continue;
    const TransformComponent* fire_at = turn.transforms.get(target);
    if (fire_at == nullptr || !(distance(fire_at->position.value, origin) < reach)) continue;
    if (!in_spray_cone(origin, angle, fire_at->position.value)) continue;
    if (std::find(turn.put_out.begin(), turn.put_out.end(), target) != turn.put_out.end()) continue;
    turn.put_out.push_back(target);
    if (const id::IdComponent* fire_id = turn.ids.get(target)) {
      protos::RPCObjectDeath death;
      death.id = fire_id->id;
      broadcast(turn, target, death);
    }
    turn.world.delete_entity(target);
  }
}

template <class State>
void step(CharacterComponent& character, State& state, const ActingItem& acting, SprayTurn& turn) {
  const inventory::SprayWeaponAction* spray = spray_action(*acting.info);
  switch (state.phase) {
    case phase::kPre:
      if (state.timer < 0.0) {
        state.phase = phase::kFire;
        state.timer = 0.0;
      } else {
        state.timer = action_timer_step(state.timer, nullptr, turn.delta, TimerRule::Plain);
      }
      return;
    case phase::kFire:
      break;
    default:
      if (state.timer < 0.0) {
        character.state = idle_state(state);
        protos::RPCPlayerStopSpraying stop;
        stop.id = turn.id;
        broadcast(turn, turn.entity, stop);
      } else {
        state.timer = action_timer_step(state.timer, nullptr, turn.delta, TimerRule::Plain);
      }
      return;
  }

  if (spray == nullptr) {
    state.phase = phase::kPost;
    state.timer = 0.0;
    return;
  }
  protos::RPCPlayerStartSpraying start;
  start.id = turn.id;
  broadcast(turn, turn.entity, start);

  if (turn.at != nullptr) {
    put_out_fires(turn, *turn.at, spray->distance);
    if (!turn.input.primary_action) {
      state.phase = phase::kPost;
      state.timer = action_timeouts(acting.info->item_action).post;
    }
  }

  if (!acting.info->has_durability) return;
  const auto broken =
      wear_held_item(turn.entity, turn.inventory, acting.info->item_type, WearSearch::ActiveSlot, turn.random);
  if (broken) report_broken_item(*broken, &turn.client, turn.broken);
}

}  // namespace

const inventory::SprayWeaponAction* spray_action(const inventory::ItemInfo& item) {
  if (item.item_action.kind != inventory::ItemActionKind::sprayweapon) return nullptr;
  return item.item_action.get<inventory::SprayWeaponAction>();
}

void spray_step(CharacterComponent& character, NormalState& state, const ActingItem& acting, SprayTurn& turn) {
  step(character, state, acting, turn);
}

void spray_step(CharacterComponent& character, TransportState& state, const ActingItem& acting, SprayTurn& turn) {
  step(character, state, acting, turn);
}

}  // namespace velmoran::modules::character

#include "modules/character/systems/character_normal_spraying.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/facing.h"
#include "modules/character/rules.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::character {
namespace {

using inventory::ItemActionKind;

NormalState spraying(std::uint8_t phase, double timer) {
  NormalState state = timed_state(NormalAction::Spraying, timer);
  state.phase = phase;
  return state;
}

// Whether `target` lies in the spray of a sprayer at `origin` facing `angle`.
bool in_spray_cone(Vec2 origin, float angle, Vec2 target) {
  Vec2 d{target.x - origin.x, target.y - origin.y};
  const float length = d.length();
  if (length > 0.01f) d = {d.x / length, d.y / length};
  return std::cos(angle) * d.x + std::sin(angle) * d.y > kSprayConeCosine;
}

}  // namespace

void CharacterNormalSprayingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& time = world.fetch<core::gameworld::Time>();
    auto* bodies = world.try_fetch_mut<physics::PhysicsWorld>();
    const tiled::TileMap* map = world.try_fetch<tiled::TileMap>();
    const auto* hash = world.try_fetch<spatial::SpatialHash>();
    const auto* fires = ecs::try_read<fire::FireComponent>(world);
    const auto& ids = world.read<id::IdComponent>();
    const auto& transforms = world.read<TransformComponent>();
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    random::Generator& random = random_ != nullptr ? *random_ : random::thread_generator();
    put_out_.clear();

    const auto broadcast = [&](ecs::Entity about, auto message) {
      if (broadcasts != nullptr) {
        broadcasts->push(network::BroadcastToViewers{about}, protos::make_message(std::move(message)));
      }
    };

    ecs::join(world.entities(), world.write<CharacterComponent>(), world.write<inventory::InventoryComponent>(),
              world.read<InputComponent>(), world.read<SpeedComponent>(), transforms,
              world.write<network::NetworkComponent>(), ids, world.read<physics::PhysicsComponent>(),
              world.write<physics::VelocityComponent>(), world.read<stamina::StaminaComponent>())
        .each([&](ecs::Entity entity, CharacterComponent& character, inventory::InventoryComponent& inventory,
                  const InputComponent& input, const SpeedComponent& speed, const TransformComponent& transform,
                  network::NetworkComponent& client, const id::IdComponent& id,
                  const physics::PhysicsComponent& physics, physics::VelocityComponent& velocity,
                  const stamina::StaminaComponent& stamina) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Spraying) return;

          const ActingItem acting = acting_item(inventory, hand_.record(name));
          const auto* spray = acting.info->item_action.kind == ItemActionKind::sprayweapon
                                  ? acting.info->item_action.get<inventory::SprayWeaponAction>()
                                  : nullptr;

          // Walking and turning.
          if (spray == nullptr || !is_one_handed(spray->hand_type)) {
            velocity.linear = {0.0f, 0.0f};
          } else if (bodies != nullptr && physics.body && bodies->contains(*physics.body)) {
            const float tile = tile_speed_factor(map, transform.position.value);
            velocity.linear = walk_velocity(input, speed, &inventory, &stamina, tile);
            bodies->wake(*physics.body);
            face_look(*bodies, *physics.body, input.look);
          }

          switch (state->phase) {
            case phase::kPre:
              if (state->timer < 0.0) {
                character.state = spraying(phase::kFire, 0.0);
              } else {
                state->timer = action_timer_step(state->timer, &stamina, time.delta, TimerRule::Plain);
              }
              return;
            case phase::kFire:
              break;
            default:
              if (state->timer < 0.0) {
                character.state = NormalState{.action = NormalAction::Stay};
                protos::RPCPlayerStopSpraying stop;
                stop.id = id.id;
                broadcast(entity, stop);
              } else {
                state->timer = action_timer_step(state->timer, &stamina, time.delta, TimerRule::Plain);
              }
              return;
          }

          if (spray == nullptr) {
            character.state = spraying(phase::kPost, 0.0);
            return;
          }
          protos::RPCPlayerStartSpraying start;
          start.id = id.id;
          broadcast(entity, start);

          const Vec2 origin = transform.position.value;
          const float angle = transform.rotation.value;
          nearby_.clear();
          if (hash != nullptr && fires != nullptr) hash->query_into(origin, kSprayQueryMargin * spray->distance, nearby_);
          for (const ecs::Entity target : nearby_) {
            if (!world.is_alive(target) || !fires->contains(target)) continue;
            const TransformComponent* at = transforms.get(target);
            if (at == nullptr || !(distance(at->position.value, origin) < spray->distance)) continue;
            if (!in_spray_cone(origin, angle, at->position.value)) continue;
            if (std::find(put_out_.begin(), put_out_.end(), target) != put_out_.end()) continue;
            put_out_.push_back(target);
            if (const id::IdComponent* fire_id = ids.get(target)) {
              protos::RPCObjectDeath death;
              death.id = fire_id->id;
              broadcast(target, death);
            }
            world.delete_entity(target);
          }

          if (!input.primary_action) {
            character.state = spraying(phase::kPost, action_timeouts(acting.info->item_action).post);
          }

          if (!acting.info->has_durability) return;
          const auto broken = wear_held_item(entity, inventory, acting.info->item_type, WearSearch::ActiveSlot, random);
          if (broken) {
            report_broken_item(*broken, &client, world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>());
          }
        });
  });
}

}  // namespace velmoran::modules::character

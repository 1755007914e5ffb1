/*
 * Moves and turns every joined character whose normal state is `Spraying`, then leaves the spray
 * itself to `spray_step`. The run fetches the world's resources once and lends them to each
 * character's step through a `SprayTurn`. Movement is settled first, from the item in the acting
 * slot, and the step then receives the character, its state and that same item. The lists of
 * nearby and extinguished entities belong to the system, so characters in one run share them.
 */
#include "modules/character/systems/character_normal_spraying.h"

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/facing.h"
#include "modules/character/rules.h"
#include "modules/character/spray_step.h"

namespace velmoran::modules::character {

void CharacterNormalSprayingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const auto& time = world.fetch<core::gameworld::Time>();
    auto* bodies = world.try_fetch_mut<physics::PhysicsWorld>();
    const tiled::TileMap* map = world.try_fetch<tiled::TileMap>();
    const auto* hash = world.try_fetch<spatial::SpatialHash>();
    const auto* fires = ecs::try_read<fire::FireComponent>(world);
    const auto& ids = world.read<id::IdComponent>();
    const auto& transforms = world.read<TransformComponent>();
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    // Tests pass their own generator to get repeatable draws; otherwise the calling thread's
    // generator is used.
    random::Generator& random = random_ != nullptr ? *random_ : random::thread_generator();
    // The list outlives a run, so it is emptied before the first character; entries left from an
    // earlier tick would count as put out in this one.
    put_out_.clear();
    auto& broken_items = world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>();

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
          // Null when the acting item has no spray action; the character then stands still below,
          // but `spray_step` still runs for its state.
          const inventory::SprayWeaponAction* spray = spray_action(*acting.info);

          // Walking and turning.
          if (spray == nullptr || !is_one_handed(spray->hand_type)) {
            velocity.linear = {0.0f, 0.0f};
          } else if (bodies != nullptr && physics.body && bodies->contains(*physics.body)) {
            // A character without a live body keeps its wanted velocity and facing as they were,
            // because the handle must be in `bodies` before it is woken or turned.
            const float tile = tile_speed_factor(map, transform.position.value);
            velocity.linear = walk_velocity(input, speed, &inventory, &stamina, tile);
            bodies->wake(*physics.body);
            face_look(*bodies, *physics.body, input.look);
          }

          SprayTurn turn{.world = world, .entity = entity, .id = id.id, .at = &transform, .inventory = inventory,
                         .input = input, .client = client, .delta = time.delta, .broadcasts = broadcasts,
                         .hash = hash, .fires = fires, .ids = ids, .transforms = transforms,
                         .broken = broken_items, .random = random, .nearby = nearby_, .put_out = put_out_};
          spray_step(character, *state, acting, turn);
        });
  });
}

}  // namespace velmoran::modules::character

/*
 * Drives the spraying of riders in the TransportSpraying state. For each one it finds the spray in
 * hand, turns a one-handed sprayer towards its look, and then leaves phases, fires, wear and
 * messages to spray_step. Lookups shared by all riders are made once before the join, and nearby_
 * and put_out_ are buffers lent to each step in turn. The seat is never resolved here, so spraying
 * does not depend on the vehicle.
 */
#include "modules/character/systems/character_transport_spraying.h"

#include <cmath>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/rules.h"
#include "modules/character/spray_step.h"

namespace velmoran::modules::character {

void CharacterTransportSprayingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const auto& time = world.fetch<core::gameworld::Time>();
    const auto* hash = world.try_fetch<spatial::SpatialHash>();
    const auto* fires = ecs::try_read<fire::FireComponent>(world);
    const auto& ids = world.read<id::IdComponent>();
    // Kept out of the join on purpose of access: a joined component would be required, and riders
    // without a transform would be skipped. Fetched by hand, it also lets the step read the
    // transforms of other entities.
    auto& transforms = world.write<TransformComponent>();
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    auto& broken_items = world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>();
    random::Generator& random = random_ != nullptr ? *random_ : random::thread_generator();
    // Emptied once per tick and not per rider, so what one rider's step puts in is still there for
    // the riders after it in the same join.
    put_out_.clear();

    ecs::join(world.entities(), world.write<CharacterComponent>(), world.write<inventory::InventoryComponent>(),
              world.read<InputComponent>(), ids, world.write<network::NetworkComponent>(),
              world.read<transport::TransportDriverComponent>())
        .each([&](ecs::Entity entity, CharacterComponent& character, inventory::InventoryComponent& inventory,
                  const InputComponent& input, const id::IdComponent& id, network::NetworkComponent& client,
                  const transport::TransportDriverComponent&) {
          auto* state = std::get_if<TransportState>(&character.state);
          if (state == nullptr || state->action != TransportAction::TransportSpraying) return;

          const ActingItem acting = acting_item(inventory, hand_.record(name));
          const inventory::SprayWeaponAction* spray = spray_action(*acting.info);
          // May be null; the turn carries the null on to spray_step.
          TransformComponent* at = transforms.get_mut(entity);
          // Facing the look on every tick: the vehicle turns the rider under it.
          if (at != nullptr && spray != nullptr && is_one_handed(spray->hand_type) && is_finite(input.look)) {
            // Only the direction of the look counts, not its length: (0, 2) and (0, 1) both give a
            // quarter turn. The finite check matters because atan2 of a NaN is NaN, which would
            // end up in the rotation. Done before the step, so that it works with this tick's
            // facing.
            at->rotation.set(std::atan2(input.look.y, input.look.x));
          }

          SprayTurn turn{.world = world, .entity = entity, .id = id.id, .at = at, .inventory = inventory,
                         .input = input, .client = client, .delta = time.delta, .broadcasts = broadcasts,
                         .hash = hash, .fires = fires, .ids = ids, .transforms = std::as_const(transforms),
                         .broken = broken_items, .random = random, .nearby = nearby_, .put_out = put_out_};
          spray_step(character, *state, acting, turn);
        });
  });
}

}  // namespace velmoran::modules::character

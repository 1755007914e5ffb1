/*
 * Moves walking characters for one tick, with control passing from stamina to velocity to facing
 * to state. The stamina charge comes first because `walk_velocity` reads the same component, and
 * the return to `Stay` comes last, so the stopping tick is still charged and still writes a
 * velocity. The tile map, the inventory and the stamina are optional inputs.
 */
#include "modules/character/systems/character_normal_move.h"

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/facing.h"
#include "modules/character/rules.h"

namespace velmoran::modules::character {

void CharacterNormalMoveSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const auto& time = world.fetch<core::gameworld::Time>();
    auto& bodies = world.fetch_mut<physics::PhysicsWorld>();
    const tiled::TileMap* map = world.try_fetch<tiled::TileMap>();
    const auto* inventories = ecs::try_read<inventory::InventoryComponent>(world);
    // Stamina is joined as optional: a character without it still walks, at no cost.
    ecs::join(world.entities(), world.write<CharacterComponent>(), world.read<InputComponent>(),
              world.read<physics::PhysicsComponent>(), world.read<SpeedComponent>(),
              world.write<physics::VelocityComponent>(), world.read<TransformComponent>(),
              ecs::maybe(world.write<stamina::StaminaComponent>()))
        .each([&](ecs::Entity entity, CharacterComponent& character, const InputComponent& input,
                  const physics::PhysicsComponent& physics, const SpeedComponent& speed,
                  physics::VelocityComponent& velocity, const TransformComponent& transform,
                  stamina::StaminaComponent* stamina) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Move) return;
          // The body is turned below, so it has to exist in the physics world. Without it the
          // character keeps its state, stamina and velocity untouched.
          if (!physics.body || !bodies.contains(*physics.body)) return;
          // A move that is no number ends the walk like a released one.
          const bool stops = !is_finite(input.move) || input.move.length() < kMoveStopLength;
          const inventory::InventoryComponent* inventory =
              inventories != nullptr ? inventories->get(entity) : nullptr;
          const float tile = tile_speed_factor(map, transform.position.value);
          if (stamina != nullptr) spend_walking_stamina(*stamina, time.delta, time.total);
          // With an input of (0.003, 0.004) the length is 0.005, under `kMoveStopLength`: this
          // tick still writes the velocity of that small input, and the state changes after it.
          velocity.linear = walk_velocity(input, speed, inventory, stamina, tile);
          face_look(bodies, *physics.body, input.look);
          if (stops) character.state = NormalState{.action = NormalAction::Stay};
        });
  });
}

}  // namespace velmoran::modules::character

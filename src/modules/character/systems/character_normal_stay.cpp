#include "modules/character/systems/character_normal_stay.h"

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/facing.h"
#include "modules/character/rules.h"

namespace velmoran::modules::character {

void CharacterNormalStaySystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    auto& bodies = world.fetch_mut<physics::PhysicsWorld>();
    ecs::join(world.read<InputComponent>(), world.read<physics::PhysicsComponent>(),
              world.write<CharacterComponent>(), world.write<physics::VelocityComponent>())
        .each([&](const InputComponent& input, const physics::PhysicsComponent& physics,
                  CharacterComponent& character, physics::VelocityComponent& velocity) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Stay) return;
          if (!physics.body || !bodies.contains(*physics.body)) return;
          // A move that is no number stands still and never reaches the body.
          const bool moves = is_finite(input.move) && input.move.length() > 0.0f;
          if (!moves) velocity.linear = Vec2{};
          face_look(bodies, *physics.body, input.look);
          if (moves) character.state = NormalState{.action = NormalAction::Move};
        });
  });
}

}  // namespace velmoran::modules::character

#include "modules/character/systems/character_transport_stay.h"

#include <cmath>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/rules.h"
#include "modules/character/seat_link.h"

namespace velmoran::modules::character {

void CharacterTransportStaySystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    ecs::join(world.read<InputComponent>(), world.read<CharacterComponent>(),
              world.read<transport::TransportDriverComponent>(), world.write<TransformComponent>())
        .each([&](const InputComponent& input, const CharacterComponent& character,
                  const transport::TransportDriverComponent&, TransformComponent& transform) {
          const auto* seated = std::get_if<TransportState>(&character.state);
          if (seated == nullptr || seated->action != TransportAction::TransportStay) return;
          if (seat_mode(world, seated->seat) != transport::TransportSeatMode::Free) return;
          // A look that is no number keeps the last facing.
          if (!is_finite(input.look)) return;
          transform.rotation.set(std::atan2(input.look.y, input.look.x));
        });
  });
}

}  // namespace velmoran::modules::character

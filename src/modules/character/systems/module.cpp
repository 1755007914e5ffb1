#include "modules/character/systems/module.h"

#include "modules/character/systems/character_normal_grappling.h"
#include "modules/character/systems/character_normal_move.h"
#include "modules/character/systems/character_normal_shooting.h"
#include "modules/character/systems/character_normal_stay.h"
#include "modules/character/systems/character_normal_throwing.h"

namespace velmoran::modules::character {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<CharacterNormalStaySystem>(registry);
  core::gameworld::register_system<CharacterNormalMoveSystem>(registry);
  core::gameworld::register_system<CharacterNormalShootingSystem>(registry);
  core::gameworld::register_system<CharacterNormalThrowingSystem>(registry);
  core::gameworld::register_system<CharacterNormalGrapplingSystem>(registry);
  // `character_normal_into_punching` joins once the action systems exist:
  // until then an action it starts would never end and the character could
  // not walk again.
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "character_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::character

#include "modules/character/systems/module.h"

#include "modules/character/systems/character_normal_into_punching.h"
#include "modules/character/systems/character_normal_move.h"
#include "modules/character/systems/character_normal_stay.h"

namespace velmoran::modules::character {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<CharacterNormalStaySystem>(registry);
  core::gameworld::register_system<CharacterNormalMoveSystem>(registry);
  core::gameworld::register_system<CharacterNormalIntoPunchingSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "character_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::character

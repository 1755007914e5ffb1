#include "modules/character/systems/module.h"

#include "modules/character/systems/character_normal_aoe_heal.h"
#include "modules/character/systems/character_normal_breaking.h"
#include "modules/character/systems/character_normal_grappling.h"
#include "modules/character/systems/character_normal_into_punching.h"
#include "modules/character/systems/character_normal_move.h"
#include "modules/character/systems/character_normal_opening.h"
#include "modules/character/systems/character_normal_punching.h"
#include "modules/character/systems/character_normal_repairing.h"
#include "modules/character/systems/character_normal_shooting.h"
#include "modules/character/systems/character_normal_spawning.h"
#include "modules/character/systems/character_normal_spraying.h"
#include "modules/character/systems/character_normal_stay.h"
#include "modules/character/systems/character_normal_throwing.h"
#include "modules/character/systems/character_normal_using.h"
#include "modules/character/systems/character_transport_grappling.h"
#include "modules/character/systems/character_transport_into_punching.h"
#include "modules/character/systems/character_transport_punching.h"
#include "modules/character/systems/character_transport_shooting.h"
#include "modules/character/systems/character_transport_spraying.h"
#include "modules/character/systems/character_transport_stay.h"
#include "modules/character/systems/character_transport_throwing.h"
#include "modules/character/systems/grappling_system.h"

namespace velmoran::modules::character {
namespace {

// In the order the steps run within a tick: on foot, then from a vehicle
// seat, then the rope's pull.
void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<CharacterNormalStaySystem>(registry);
  core::gameworld::register_system<CharacterNormalMoveSystem>(registry);
  core::gameworld::register_system<CharacterNormalIntoPunchingSystem>(registry);
  core::gameworld::register_system<CharacterNormalPunchingSystem>(registry);
  core::gameworld::register_system<CharacterNormalAOEHealSystem>(registry);
  core::gameworld::register_system<CharacterNormalShootingSystem>(registry);
  core::gameworld::register_system<CharacterNormalThrowingSystem>(registry);
  core::gameworld::register_system<CharacterNormalGrapplingSystem>(registry);
  core::gameworld::register_system<CharacterNormalSprayingSystem>(registry);
  core::gameworld::register_system<CharacterNormalRepairingSystem>(registry);
  core::gameworld::register_system<CharacterNormalBreakingSystem>(registry);
  core::gameworld::register_system<CharacterNormalSpawningSystem>(registry);
  core::gameworld::register_system<CharacterNormalUsingSystem>(registry);
  core::gameworld::register_system<CharacterNormalOpeningSystem>(registry);
  core::gameworld::register_system<CharacterTransportStaySystem>(registry);
  core::gameworld::register_system<CharacterTransportIntoPunchingSystem>(registry);
  core::gameworld::register_system<CharacterTransportPunchingSystem>(registry);
  core::gameworld::register_system<CharacterTransportShootingSystem>(registry);
  core::gameworld::register_system<CharacterTransportThrowingSystem>(registry);
  core::gameworld::register_system<CharacterTransportGrapplingSystem>(registry);
  core::gameworld::register_system<CharacterTransportSprayingSystem>(registry);
  core::gameworld::register_system<GrapplingSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "character_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::character

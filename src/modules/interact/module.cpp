/*
 * Describes the interaction module to the game world as a name plus a callback that adds its
 * systems to a registry. Calling world_module() registers nothing by itself; that happens when the
 * callback runs with a registry. The chest, collect and consumer handlers added here each hold
 * their own reader on the InteractRequestEvent channel and act on one kind of request, so none of
 * them uses up another's requests.
 */
#include "modules/interact/module.h"

#include "modules/interact/systems/interact_chest.h"
#include "modules/interact/systems/interact_collect.h"
#include "modules/interact/systems/interact_consumers.h"
#include "modules/interact/systems/interact_door.h"
#include "modules/interact/systems/interact_electric.h"
#include "modules/interact/systems/interact_input.h"
#include "modules/interact/systems/interact_producers.h"
#include "modules/interact/systems/interact_search.h"
#include "modules/interact/systems/interact_transport.h"
#include "modules/interact/systems/interact_script.h"
#include "modules/interact/systems/interact_setlabel.h"
#include "modules/interact/systems/interact_switch_unit.h"
#include "modules/interact/systems/replication_current_target.h"

namespace velmoran::modules::interact {
namespace {

// A new kind needs its handler added here and a row with a test in offer.cpp. The two slot machine
// kinds have neither, and their null test makes offer_in_reach refuse them.
void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<InteractInputSystem>(registry);
  core::gameworld::register_system<InteractSearchSystem>(registry);
  core::gameworld::register_system<InteractDoorSystem>(registry);
  core::gameworld::register_system<InteractCollectItemsSystem>(registry);
  core::gameworld::register_system<InteractOpenChestSystem>(registry);
  core::gameworld::register_system<InteractTransportSystem>(registry);
  core::gameworld::register_system<InteractConsumersSystem>(registry);
  core::gameworld::register_system<InteractSwitchElectricStateSystem>(registry);
  core::gameworld::register_system<InteractSetLabelSystem>(registry);
  core::gameworld::register_system<InteractScriptSystem>(registry);
  core::gameworld::register_system<InteractProducersSystem>(registry);
  core::gameworld::register_system<SwitchAIUnitStateSystem>(registry);
  core::gameworld::register_system<ReplicationCurrentInteractTargetSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "interact", .register_systems = register_systems}; }

}  // namespace velmoran::modules::interact

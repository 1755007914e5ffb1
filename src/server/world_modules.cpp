// The composition root: the one place that knows which feature modules make up
// the world. core/ knows none of them; it takes this list and registers each
// module's component kinds (in the order of core's kind table), systems
// (placed by the schedule), memory recorders, maintenance steps and start-up
// steps.
//
// Adding a module: give src/modules/<feature>/ its components.h, systems and
// module.cpp with `world_module()` (see core/gameworld/world_module.h), mark
// its library WORLD_MODULE in its CMakeLists.txt (that links it here), then
// add its line to the list below (with its module.h include).
#include "server/world_modules.h"

#include <utility>

#include "core/gameworld/world_setup.h"
#include "entities/module.h"
#include "modules/accounts/module.h"
#include "modules/actions/module.h"
#include "modules/actions/systems/module.h"
#include "modules/activity/module.h"
#include "modules/admin/module.h"
#include "modules/ai/module.h"
#include "modules/ai/systems/module.h"
#include "modules/ai_unit/module.h"
#include "modules/ai_unit/systems/module.h"
#include "modules/announcement/module.h"
#include "modules/aoe/module.h"
#include "modules/appearance/module.h"
#include "modules/authentication/module.h"
#include "modules/battleroyale/module.h"
#include "modules/autodoors/module.h"
#include "modules/borders/module.h"
#include "modules/boostpad/module.h"
#include "modules/breakable/module.h"
#include "modules/buff/module.h"
#include "modules/chat/module.h"
#include "modules/coins/module.h"
#include "modules/cheat/module.h"
#include "modules/buff/systems/module.h"
#include "modules/bullet/module.h"
#include "modules/building/module.h"
#include "modules/collisiondamage/module.h"
#include "modules/consumer/module.h"
#include "modules/character/module.h"
#include "modules/character/systems/module.h"
#include "modules/crafting/module.h"
#include "modules/culling/module.h"
#include "modules/damage/module.h"
#include "modules/damage/systems/module.h"
#include "modules/death/module.h"
#include "modules/deathoncollision/module.h"
#include "modules/deathspawn/module.h"
#include "modules/drop/module.h"
#include "modules/dropset/module.h"
#include "modules/electricity/module.h"
#include "modules/environment/module.h"
#include "modules/environment/systems/module.h"
#include "modules/evententityspawner/module.h"
#include "modules/experience/module.h"
#include "modules/experience/systems/module.h"
#include "modules/explosion/module.h"
#include "modules/farm/module.h"
#include "modules/fire/module.h"
#include "modules/forts/module.h"
#include "modules/firetower/module.h"
#include "modules/gameevents/module.h"
#include "modules/gamemode/module.h"
#include "modules/gather/module.h"
#include "modules/grow/module.h"
#include "modules/grouploader/module.h"
#include "modules/guid/module.h"
#include "modules/hats/module.h"
#include "modules/health/module.h"
#include "modules/hierarchy/module.h"
#include "modules/id/module.h"
#include "modules/illusionhat/module.h"
#include "modules/interact/module.h"
#include "modules/interaction/module.h"
#include "modules/invisiblepotion/module.h"
#include "modules/inventory/module.h"
#include "modules/inventory/systems/module.h"
#include "modules/itemplatforms/module.h"
#include "modules/killcounter/module.h"
#include "modules/lifetime/module.h"
#include "modules/lootbox/module.h"
#include "modules/metricset/module.h"
#include "modules/minimap/module.h"
#include "modules/mirrordamage/module.h"
#include "modules/network/module.h"
#include "modules/night/module.h"
#include "modules/pathfinding/module.h"
#include "modules/platform/module.h"
#include "modules/portal/module.h"
#include "modules/script/api/api.h"
#include "modules/script/module.h"
#include "modules/seasonalevents/module.h"
#include "modules/physics/module.h"
#include "modules/producer/module.h"
#include "modules/progression/module.h"
#include "modules/radiation/module.h"
#include "modules/regeneration/module.h"
#include "modules/replication/module.h"
#include "modules/resurrection/module.h"
#include "modules/sacrifices/module.h"
#include "modules/score/module.h"
#include "modules/serialization/module.h"
#include "modules/serverstate/module.h"
#include "modules/shield/module.h"
#include "modules/spatial/module.h"
#include "modules/spawner/module.h"
#include "modules/stamina/module.h"
#include "modules/velocity/module.h"
#include "modules/skills/module.h"
#include "modules/skilltree/module.h"
#include "modules/tags/module.h"
#include "modules/tags/systems/module.h"
#include "modules/teams/module.h"
#include "modules/teams/systems/module.h"
#include "modules/tiled/module.h"
#include "modules/tower/module.h"
#include "modules/tower/systems/module.h"
#include "modules/trade/module.h"
#include "modules/transform/module.h"
#include "modules/transport/module.h"
#include "modules/transport/systems/module.h"
#include "modules/traps/module.h"
#include "modules/visibility/module.h"
#include "modules/weapons/module.h"
#include "modules/webcommands/module.h"
#include "modules/zonespawner/module.h"
#include "server/map_load.h"

namespace velmoran::server {

std::vector<core::gameworld::WorldModule> world_modules(std::string group_directory, std::string store_path,
                                                        modules::metricset::MetricSetHandle metric_set,
                                                        std::string chat_log_folder,
                                                        modules::authentication::RepositoryHandler repository_handler) {
  return {
      modules::id::world_module(),
      modules::transform::world_module(),
      tiled::world_module(),
      modules::hierarchy::world_module(),
      modules::guid::world_module(),
      modules::physics::world_module(),
      modules::spatial::world_module(),
      modules::pathfinding::world_module(),
      modules::grouploader::world_module(std::move(group_directory), {&load_tiled_map_objects}),
      modules::minimap::world_module(),
      entities::world_module(),
      modules::gamemode::world_module(),
      modules::gameevents::world_module(),
      modules::admin::world_module(),
      modules::appearance::world_module(),
      modules::tags::world_module(),
      modules::tags::systems_module(),
      modules::teams::world_module(),
      modules::teams::systems_module(),
      modules::network::world_module(),
      modules::health::world_module(),
      modules::damage::world_module(),
      modules::damage::systems_module(),
      modules::resurrection::world_module(),
      modules::traps::world_module(),
      modules::sacrifices::world_module(),
      modules::mirrordamage::world_module(),
      modules::shield::world_module(),
      modules::hats::world_module(),
      modules::illusionhat::world_module(),
      modules::weapons::world_module(),
      modules::actions::world_module(),
      modules::actions::systems_module(),
      modules::ai::world_module(),
      modules::ai::systems_module(),
      modules::ai_unit::world_module(),
      modules::ai_unit::systems_module(),
      modules::tower::world_module(),
      modules::tower::systems_module(),
      modules::firetower::world_module(),
      modules::replication::world_module(),
      modules::visibility::world_module(),
      modules::culling::world_module(),
      modules::accounts::world_module(),
      modules::authentication::world_module(std::move(store_path), std::move(repository_handler)),
      modules::coins::world_module(),
      modules::progression::world_module(),
      modules::regeneration::world_module(),
      modules::stamina::world_module(),
      modules::experience::world_module(),
      modules::experience::systems_module(),
      modules::score::world_module(),
      modules::killcounter::world_module(),
      modules::buff::world_module(),
      modules::buff::systems_module(),
      modules::skills::world_module(),
      modules::skilltree::world_module(),
      modules::explosion::world_module(),
      modules::aoe::world_module(),
      modules::invisiblepotion::world_module(),
      modules::activity::world_module(),
      modules::serverstate::world_module(),
      modules::character::world_module(),
      modules::character::systems_module(),
      modules::velocity::world_module(),
      modules::transport::world_module(),
      modules::transport::systems_module(),
      modules::interaction::world_module(),
      modules::interact::world_module(),
      modules::consumer::world_module(),
      modules::producer::world_module(),
      modules::gather::world_module(),
      modules::autodoors::world_module(),
      modules::boostpad::world_module(),
      modules::platform::world_module(),
      modules::portal::world_module(),
      modules::script::world_module(),
      modules::chat::world_module(std::move(chat_log_folder)),
      modules::breakable::world_module(),
      modules::environment::world_module(),
      modules::environment::systems_module(),
      modules::borders::world_module(),
      modules::night::world_module(),
      modules::lifetime::world_module(),
      modules::electricity::world_module(),
      modules::radiation::world_module(),
      modules::spawner::world_module(),
      modules::zonespawner::world_module(),
      modules::evententityspawner::world_module(),
      modules::forts::world_module(),
      modules::battleroyale::world_module(),
      modules::farm::world_module(),
      modules::grow::world_module(),
      modules::inventory::world_module(),
      modules::inventory::systems_module(),
      modules::trade::world_module(),
      modules::webcommands::world_module(),
      modules::cheat::world_module(),
      modules::serialization::world_module(),
      modules::dropset::world_module(),
      modules::death::world_module(),
      modules::deathspawn::world_module(),
      modules::bullet::world_module(),
      modules::collisiondamage::world_module(),
      modules::deathoncollision::world_module(),
      modules::fire::world_module(),
      modules::drop::world_module(),
      modules::itemplatforms::world_module(),
      modules::lootbox::world_module(),
      modules::crafting::world_module(),
      modules::building::world_module(),
      modules::metricset::world_module(std::move(metric_set)),
      modules::announcement::world_module(),
      modules::seasonalevents::world_module(),
  };
}

void register_module_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_module_systems(registry, world_modules());
}

core::scripts::ScriptContextCell& server_script_context() {
  // Refused (and not needed) once the engine exists: the table is the same.
  core::scripts::set_script_api(modules::script::api::script_api());
  return core::scripts::shared_script_context();
}

}  // namespace velmoran::server

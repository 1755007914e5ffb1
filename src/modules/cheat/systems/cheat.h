#pragma once
// `cheat` (timer "CheatInputSystem"): every administrator command, once per
// tick. In order:
//   1. the `Cheat` commands posted to "/cmd" with the server's secret
//      (web_commands.h);
//   2. the admin switch: a signed-in player's "auth <code>" with the server
//      password (`server.password`; off while empty) gives it the
//      administrator badge alone, the access code (`server.admin_code_secret`;
//      off while empty) the developer badge alone; at most 5 failed attempts
//      a minute per user id and per client address, the refusals beyond
//      logged once a run; a switch logs the user id, never the code;
//   3. every other `InputCheatMessage` of every player with badges, an
//      inventory and a speed, in entity and arrival order, through
//      `execute_cheat_command` (executor.h);
//   4. the run's item gives, inventory clearings and answers (sent as
//      `RPCSystemMessage`).
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/argconfig/server_settings.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/web_command.h"
#include "modules/accounts/components.h"
#include "modules/admin/components.h"
#include "modules/authentication/components.h"
#include "modules/authentication/unlocks.h"
#include "modules/character/components.h"
#include "modules/cheat/access.h"
#include "modules/cheat/executor.h"
#include "modules/building/components.h"
#include "modules/damage/components.h"
#include "modules/drop/components.h"
#include "modules/environment/components.h"
#include "modules/interaction/components.h"
#include "modules/visibility/components.h"
#include "modules/experience/components.h"
#include "modules/grouploader/group_loader.h"
#include "modules/grouploader/group_spawn.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/script/components.h"
#include "modules/serverstate/components.h"
#include "core/scripts/calls.h"
#include "core/gameworld/shared_world.h"
#include "modules/teams/components.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"

namespace velmoran::modules::cheat {

struct CheatInputSettings {
  std::string password;           // `server.password`
  std::string admin_code_secret;  // `server.admin_code_secret`
  CheatRoles roles;               // `roles`
  CheatCommandSettings commands;
};

CheatInputSettings read_cheat_input_settings(const Config& config);

class CheatInputSystem {
 public:
  static constexpr std::string_view name = "cheat";
  static constexpr std::string_view timer_name = "CheatInputSystem";
  using Reads = ecs::Types<core::web_command::WebCommandQueue, SecretAuthKey, AdminList, core::gameworld::Map,
                           core::gameworld::Time, authentication::AuthenticationComponent,
                           authentication::RepositoryChannel, character::SpeedComponent,
                           core::scripts::ScriptContextRef, core::gameworld::ScriptExecutionQueue, GroupLoader,
                           GroupObjectLoader, physics::BodyOwnerMap, tiled::WorldBorders>;
  using Writes =
      ecs::Types<network::NetworkComponent, authentication::BadgeComponent, inventory::InventoryComponent,
                 teams::NameComponent, TransformComponent, physics::PhysicsComponent, physics::PhysicsWorld,
                 experience::ExperienceComponent, authentication::AuthCache, admin::BanList, admin::Lockdown,
                 core::gameworld::TimeStep, network::NetworkBroadcastQueue, serverstate::ServerStateResource,
                 ecs::EventChannel<network::KickEvent>, ecs::EventChannel<drop::DropEvent>,
                 ecs::EventChannel<experience::ExperienceEvent>, ecs::EventChannel<accounts::PubSubOutcomingEvent>,
                 ecs::EventChannel<authentication::UnlockEvent>,
                 damage::GodMarkerComponent, damage::OneShotMarkerComponent, building::FastBuildMarkerComponent,
                 visibility::VisibilityComponent, interaction::PlaceComponent, environment::DayTime,
                 script::ScriptComponent, script::ScriptRegistrations,
                 core::gameworld::PerfStatistics>;

  explicit CheatInputSystem(const Config& config);
  explicit CheatInputSystem(CheatInputSettings settings);

  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  void handle_admin_auth(ecs::World& world);
  void run_commands(ecs::World& world);
  void apply_lists(ecs::World& world);

  CheatInputSettings settings_;
  CheatRunLists lists_;
  SwitchAttempts attempts_;
  // Game time at which the attempt counts last dropped what is a minute old.
  double last_forget_ = -1e300;
  authentication::RepositoryBacklog backlog_;
  std::mt19937_64 random_;
};

}  // namespace velmoran::modules::cheat

#pragma once
// A returning player's saved inventory: when a signed-in player spawns as a
// new player entity, its saved records are taken (read and removed) from the
// local store; an accepted record replaces the new player's inventory, and
// what the new grid held before is handed back as items given to the player.
// A damaged record (one that does not read, or whose grid is not a player's
// 45 slots or holds a stack of 0 items) is warned about, not restored, and
// written back to the store under its key.
// The same system acts on the web interface's reboot request: every player is
// marked for saving and the server is locked against new spawns for two hours.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/ecs/event_channel.h"
#include "core/argconfig/server_settings.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/web_command.h"
#include "modules/accounts/components.h"
#include "modules/admin/components.h"
#include "modules/authentication/components.h"
#include "modules/gamemode/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/network/server_info.h"

namespace velmoran::modules::serialization {

class SerializationSystem {
 public:
  static constexpr std::string_view name = "serialization";
  static constexpr std::string_view timer_name = "SerializationSystem";
  using Reads = ecs::Types<gamemode::GameModeResource, ecs::EventChannel<network::PlayerSpawnedEvent>,
                           authentication::ResponseQueue, authentication::AuthenticationComponent,
                           network::SharedServerInfo, authentication::RepositoryChannel,
                           core::web_command::WebCommandQueue, SecretAuthKey, core::gameworld::Time>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics, authentication::AuthCache, inventory::InventoryComponent,
                            ecs::EventChannel<inventory::InventoryAddEvent>, admin::Lockdown,
                            accounts::AutoSaveComponent>;

  SerializationSystem() = default;
  // Reads saved stacks against `database` instead of the process-wide one.
  explicit SerializationSystem(const inventory::ItemsDatabase& database) : database_(&database) {}

  void run(ecs::World& world);

 private:
  void handle_reboot_request(ecs::World& world);
  void ask_for_saved_inventories(ecs::World& world, std::uint32_t mode);
  void restore_answers(ecs::World& world, std::uint32_t mode);

  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
  std::optional<ecs::ReaderId> spawn_reader_;
  // Users whose per-server record has been asked for since the process
  // started: it is asked for once per user and process.
  std::unordered_set<std::string> asked_users_;
};

}  // namespace velmoran::modules::serialization

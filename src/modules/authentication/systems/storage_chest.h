#pragma once
// The storage chest: a player's storage bag keeps its items in the account
// store as the stored user entity "storage_chest" (with the game mode's
// prefix). A new bag asks for its content once and gets its 30 slots when
// the answer comes; a bag whose content changed is saved, and locked until
// the store confirms. Only a text that differs from the one last sent is
// sent. A save the store refused is sent again a second later; a content
// that could not be read leaves the bag without slots, so an empty bag never
// replaces a stored one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/storage_bags.h"
#include "modules/authentication/components.h"
#include "modules/authentication/reward_records.h"
#include "modules/gamemode/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::authentication {

inline constexpr std::size_t kStorageBagSlots = 30;
inline constexpr std::string_view kStorageChestName = "storage_chest";
// How long a save the store refused waits before it is sent again.
inline constexpr double kStorageSaveRetrySeconds = 1.0;

// The stored content of a grid: every slot holding a stack with an identity
// and a count other than 0, in slot order.
ChestData storage_chest_content(const inventory::Grid& grid);
// Over the slots in order: (kind + low 32 bits of the count) x 1000 x (index + 1), wrapping.
std::int32_t storage_bag_checksum(const inventory::Grid& grid);
// A storage bag of 30 empty slots, every slot and the grid flagged.
inventory::BagComponent new_storage_bag();
// Empties the grid's stacks, then puts each record into its slot: a slot past
// the grid, a number that names no item kind or a kind without a record, and
// a count of 0 skip the record; a later record for a slot replaces an earlier one.
void load_storage_chest(inventory::Grid& grid, const ChestData& content, const inventory::ItemsDatabase& database);

class StorageChestSystem {
 public:
  static constexpr std::string_view name = "storage_chest";
  static constexpr std::string_view timer_name = "StorageChestSystem";
  using Reads = ecs::Types<core::gameworld::Time, gamemode::GameModeResource, ResponseQueue, RepositoryChannel,
                           AuthenticationComponent, environment::Anchor>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics, AuthCache, accounts::StorageChestComponent,
                            inventory::BagComponent, accounts::StorageBags>;

  StorageChestSystem() = default;
  // Builds the stacks from `database` instead of the process-wide one.
  explicit StorageChestSystem(const inventory::ItemsDatabase& database) : database_(&database) {}

  void run(ecs::World& world);

 private:
  // What has been sent for one account's storage.
  struct AccountSaves {
    std::string last_sent;  // the content text last sent (or loaded)
    bool known = false;     // last_sent holds a text
    std::string session_token;
    std::uint32_t in_flight = 0;      // saves sent, not answered yet
    std::optional<double> retry_at;   // a refused save goes again at this game time
  };

  void forget_gone_bags(ecs::World& world);
  void save_changed_bags(ecs::World& world, const std::string& storage_name, double now);
  void resend_refused_saves(ecs::World& world, const std::string& storage_name, double now);
  void request_contents(ecs::World& world, const std::string& storage_name);
  void take_answers(ecs::World& world, const std::string& storage_name, double now);
  void send_save(ecs::World& world, const std::string& storage_name, ecs::Entity bag, const std::string& uid,
                 std::string text);

  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
  std::optional<ecs::ReaderId> bag_reader_;
  std::vector<std::uint32_t> modified_;
  std::unordered_map<std::string, AccountSaves> saves_;  // by account key
  RepositoryBacklog backlog_;
};

}  // namespace velmoran::modules::authentication

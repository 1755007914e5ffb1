#pragma once
// Rewards granted to an account outside the game: when a signed-in player
// spawns, or when a "reward" notification names a cached account, the
// system takes the account's rewards from the repository (`TakeRewards`);
// the `Rewards` answer gives coins to the account (`ChangeCoins` with an
// operation id made here, so a request sent twice is applied once), items to
// the player's inventory, and the items and coins of quest rewards; quest
// entries named after a weapon skin unlock it. The local repository holds
// only the rewards it kept (below) and the publish/subscribe link is not
// built: rewards come only from a remote repository, which this server does
// not have yet.
//
// A reward whose player entity is gone by the time the answer arrives (it
// died and spawned again) goes to the account's live player instead. When the
// account has no live player (it left, or waits as a spectator), its items,
// quest items and weapon-skin unlocks are kept by the store (`KeepRewards`)
// and handed out by the account's next `TakeRewards`, at its next spawn;
// coins go to the account at once, as always.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/appearance/components.h"
#include "modules/authentication/components.h"
#include "modules/authentication/unlocks.h"
#include "modules/drop/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::authentication {

// The most items one reward may give; a larger count is refused.
inline constexpr std::int64_t kMaxRewardItems = 10'000;

class RewardSystem {
 public:
  static constexpr std::string_view name = "rewards";
  static constexpr std::string_view timer_name = "RewardSystem";
  using Reads = ecs::Types<ResponseQueue, RepositoryChannel, ecs::EventChannel<accounts::PubSubIncomingEvent>,
                           ecs::EventChannel<network::PlayerSpawnedEvent>, entities::EntityTypeComponent,
                           AuthenticationComponent, TransformComponent, appearance::WeaponSkins>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics, AuthCache, inventory::InventoryComponent,
                            accounts::AppearanceComponent, ecs::EventChannel<inventory::InventoryAddEvent>,
                            ecs::EventChannel<drop::DropEvent>, ecs::EventChannel<accounts::AnalyticsEvent>,
                            ecs::EventChannel<UnlockEvent>>;

  // "inventory.drop_speed": how fast quest items that do not fit fly off (0 when missing).
  explicit RewardSystem(const Config& config);
  explicit RewardSystem(float drop_speed, const inventory::ItemsDatabase* database = nullptr);

  void run(ecs::World& world);

 private:
  void take_notifications(ecs::World& world);
  void take_spawns(ecs::World& world);
  void take_answers(ecs::World& world);
  void ask(ecs::World& world, const std::string& uid, const std::string& session_token, ecs::Entity entity);
  void give_coins(ecs::World& world, ecs::Entity entity, const std::string& uid, std::int64_t count);
  void give_weapon_skins(ecs::World& world, ecs::Entity receiver,
                         const std::unordered_map<std::string, std::int32_t>& entries);
  void keep(ecs::World& world, const std::string& uid, std::vector<Reward> rewards);

  float drop_speed_ = 0.0f;
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
  std::optional<ecs::ReaderId> notify_reader_;
  std::optional<ecs::ReaderId> spawn_reader_;
  // The account of each entity whose rewards were asked for and not answered yet.
  std::unordered_map<ecs::Entity, std::string> asked_;
  RepositoryBacklog backlog_;
};

}  // namespace velmoran::modules::authentication

#pragma once
// Gives the items of each tick's InventoryAddEvents to their receivers, in
// the order written. Coins become account currency instead of items; what
// does not fit is dropped at the receiver (`drop_overflow`) or discarded with
// "system.inventory.full" to the player. Every event whose receiver has an
// inventory also reports the receiver's new grid count of the kind as quest
// progress.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/system_registry.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/authentication/repository_queue.h"
#include "modules/drop/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/progression/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::inventory {

class InventoryAddSystem {
 public:
  static constexpr std::string_view name = "inventoryadd";
  static constexpr std::string_view timer_name = "InventoryAddSystem";
  using Reads = ecs::Types<TransformComponent, authentication::AuthenticationComponent, authentication::AuthCache,
                           authentication::RepositoryChannel>;
  // The add channel is written only to register the reader on the first run.
  using Writes = ecs::Types<ecs::EventChannel<InventoryAddEvent>, InventoryComponent, network::NetworkComponent,
                            ecs::EventChannel<progression::QuestEvent>, ecs::EventChannel<accounts::AnalyticsEvent>,
                            ecs::EventChannel<drop::DropEvent>, core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  void pay_coins(ecs::World& world, const InventoryAddEvent& event);

  ecs::ReaderId reader_;
  // Coin changes a full queue refused, sent first on the next run.
  authentication::RepositoryBacklog coin_changes_;
};

// The amount a coin stack pays: its count, held to the signed 32-bit range
// (a count beyond it pays 2^31 - 1, never a negative amount).
std::int32_t coin_amount(std::uint64_t count);

// The number of items of `kind` in the grid slots (cursor, hat and shield not
// counted), modulo 2^32.
std::uint32_t grid_count_of(const InventoryComponent& inventory, ItemType kind);

}  // namespace velmoran::modules::inventory

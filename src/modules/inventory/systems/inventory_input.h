#pragma once
// Carries out the inventory requests each player's client sent since the
// last tick: selecting the active slot, moving stacks between the grid and
// the cursor, putting on and taking off hats and shields, the four bag
// requests and dropping items. Requests are never answered: a request that
// is not allowed changes nothing, and the client learns every outcome from
// the inventory replication.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/authentication/components.h"
#include "modules/drop/components.h"
#include "modules/environment/anchor.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/interaction/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::inventory {

// The requesting player as the handlers see it.
struct Requester {
  ecs::Entity entity;
  Vec2 position;
  float rotation = 0.0f;
  std::optional<std::string> user_id;
  // The owner tag of `user_id`, computed on first use.
  std::optional<std::string> tag;
  bool tag_known = false;

  std::optional<std::string_view> owner_tag_once();
  // stack_usable_by for this player; the owner tag is computed only for a
  // bound stack.
  bool may_use(const ItemStack& stack);
};

class InventoryInputSystem {
 public:
  static constexpr std::string_view name = "inventory_input";
  static constexpr std::string_view timer_name = "InventoryInputSystem";
  using Reads = ecs::Types<network::NetworkComponent, TransformComponent, authentication::AuthenticationComponent,
                           ChestComponent, interaction::InteractComponent, health::HealthComponent, environment::Anchor,
                           hierarchy::ChildComponent, id::EntityTable, teams::TeamManager>;
  using Writes = ecs::Types<InventoryComponent, BagComponent, core::gameworld::PerfStatistics,
                            ecs::EventChannel<drop::DropEvent>, ecs::EventChannel<drop::DropFromEntityEvent>>;
  using RunsIfAny = ecs::Types<network::NetworkComponent>;

  // `inventory.drop_speed` and `interact.search_radius_max`; 0.0 when
  // missing or not a number.
  explicit InventoryInputSystem(const Config& config);
  InventoryInputSystem(float drop_speed, float search_radius_max)
      : drop_speed_(drop_speed), search_radius_max_(search_radius_max) {}

  void run(ecs::World& world);

  float drop_speed() const { return drop_speed_; }
  float search_radius_max() const { return search_radius_max_; }

 private:
  void handle_player(ecs::World& world, const network::NetworkComponent& network, InventoryComponent& inventory,
                     Requester& player);
  // The bag requests (inventory_input_bags.cpp).
  void handle_bag_requests(ecs::World& world, const network::NetworkComponent& network, InventoryComponent& inventory,
                           Requester& player);

  float drop_speed_ = 0.0f;
  float search_radius_max_ = 0.0f;
};

// The bag a player may use now through the client's `id`, or nothing: the
// bag must be alive and anchored, opened by the player, and its container
// the player itself or a live chest within reach (strictly closer than
// `search_radius_max`), not destroyed (health above 0), related to the
// player as its interaction demands, and for a private chest the player's
// own.
std::optional<ecs::Entity> resolve_accessible_entity(const ecs::World& world, const network::NetworkComponent& network,
                                                     ecs::Entity player, Vec2 position, std::uint64_t id,
                                                     float search_radius_max);

// Calls `handle` with each received request of type T, in arrival order.
template <class T>
void for_each_request(const network::NetworkComponent& network, auto&& handle) {
  for (const network::AnyMessage& received : network.received) {
    if (const T* request = received.as<T>()) handle(*request);
  }
}

}  // namespace velmoran::modules::inventory

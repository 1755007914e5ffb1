/*
 * Gives a lying item to the player who asked for it. Each request passes through collect, which
 * rebuilds the stack from the drop record and then either writes an InventoryAddEvent for coins or
 * fills the inventory, with any rest going out as a DropEvent. Every refusal returns before the
 * item is flagged, so it stays on the ground for a later request.
 */
#include "modules/interact/systems/interact_collect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "core/gameworld/system_registry.h"
#include "modules/drop/drop_rules.h"
#include "modules/inventory/exchange.h"
#include "modules/inventory/grid.h"
#include "modules/network/protos/main.msg.h"
#include "utils/log.h"

namespace velmoran::modules::interact {
namespace {

// Whether the player's coins can reach an account: it is signed in and its
// user is known here. Coins paid to anyone else would be lost.
bool has_account(const ecs::World& world, ecs::Entity player) {
  const auto* user = world.get<authentication::AuthenticationComponent>(player);
  if (user == nullptr) return false;
  const auto* cache = world.try_fetch<authentication::AuthCache>();
  return cache != nullptr && cache->users.contains(user->user_id);
}

}  // namespace

std::uint64_t coins_paid(std::uint64_t count, float factor) {
  // Multiplied as doubles, so 3 coins at factor 1.5 give 4.5 and pay 4.
  const double paid = static_cast<double>(count) * static_cast<double>(factor);
  // Written as a negated test because every comparison with NaN is false; `paid <= 0.0` would let
  // NaN through to the cast.
  if (!(paid > 0.0)) return 0;
  // 2^64: the first value a 64-bit count cannot hold.
  if (paid >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  // Both guards above must come first: converting a double outside the 64-bit range to an integer
  // is undefined.
  return static_cast<std::uint64_t>(paid);
}

InteractCollectItemsSystem::InteractCollectItemsSystem(const Config& config)
    : drop_speed_(config.f32_or("inventory.drop_speed", 0.0f)) {}

void InteractCollectItemsSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    requests_.each(world, [&](const interaction::InteractRequestEvent& request) {
      collect(world, request.player, request.target);
    });
  });
}

void InteractCollectItemsSystem::collect(ecs::World& world, ecs::Entity player, ecs::Entity item) {
  if (!world.is_alive(item) || !world.is_alive(player)) return;
  auto* drop = world.get_mut<drop::DropComponent>(item);
  // Two players may ask for the same item in one run; requests are handled in order, so the first
  // that succeeds takes it and the second stops here.
  if (drop == nullptr || drop->collected) return;
  auto* inventory = world.get_mut<inventory::InventoryComponent>(player);
  if (inventory == nullptr) return;

  const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
  const inventory::ItemType kind = drop->item_type.value;
  // Tested before stack_from_drop, which needs the kind's record to rebuild the stack.
  if (inventory::find_item_info(database, kind) == nullptr) {
    if (std::find(warned_kinds_.begin(), warned_kinds_.end(), kind) == warned_kinds_.end()) {
      warned_kinds_.push_back(kind);
      VLOG_WARN("velmoran::modules::interact", "Item kind {} has no item record: its lying items cannot be picked up",
                static_cast<int>(kind));
    }
    return;
  }
  inventory::ItemStack stack = drop::stack_from_drop(*drop, database);
  // Stays empty for a player without an authentication component, which is how stack_usable_by
  // learns that there is no user id.
  std::optional<std::string_view> user_id;
  if (const auto* user = world.get<authentication::AuthenticationComponent>(player)) user_id = user->user_id;
  if (!inventory::stack_usable_by(stack, user_id)) return;

  if (stack.kind() == inventory::item::Coin) {
    // Checked before the event is written, since the item is deleted once the payment is queued.
    if (!has_account(world, player)) {
      if (auto* network = world.get_mut<network::NetworkComponent>(player)) {
        protos::NotifyGeneric notice;
        notice.header = "notify.coins.lock";
        notice.color = 0;
        network::queue_message(*network, std::move(notice));
      }
      return;
    }
    float factor = 1.0f;
    if (const auto* events = world.try_fetch<gameevents::EventManager>()) {
      factor = gameevents::active_event_coef(*events, gamemode::GameEventKind::Type::IncreasedCoins, 1.0f);
    }
    stack.count = coins_paid(stack.count, factor);
    world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>().write(
        inventory::InventoryAddEvent{std::move(stack), "collect", player, false});
  } else if (std::optional<inventory::ItemStack> rest =
                 inventory::put_items_into_inventory(*inventory, std::move(stack))) {
    const auto* at = world.get<TransformComponent>(player);
    if (at != nullptr) {
      const Vec2 position = at->position.value;
      const float facing = at->rotation.value;
      // The facing angle is in radians and becomes a velocity: facing 0 at speed 2 gives (2, 0).
      // The rest starts at the player's position, not where the item lay.
      world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().write(
          drop::DropEvent{std::move(*rest),
                          player,
                          {position.x, position.y},
                          {std::cos(facing) * drop_speed_, std::sin(facing) * drop_speed_}});
    }
  }
  // Set before the deletion because `drop` points into the item's own component.
  drop->collected = true;
  world.delete_entity(item);
}

}  // namespace velmoran::modules::interact

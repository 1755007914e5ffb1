/*
 * Finishes craft requests: the first system shrinks the counts of pending requests to what the
 * inventory can take in, the second turns what is left into items. The two meet only in the
 * request list of CraftComponent, which the first rewrites in place and the second empties, so the
 * limiting has to run before the making. Ingredients leave the inventory grid directly, while the
 * product is announced through an InventoryAddEvent. Recipes and item records are looked up afresh
 * for each request.
 */
#include "modules/crafting/systems/craft.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/argconfig/settings_reader.h"
#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/crafting/inventory_items.h"
#include "modules/crafting/log_target.h"
#include "modules/crafting/rule_helpers.h"
#include "modules/crafting/systems/craft_checks.h"
#include "modules/inventory/item_stack.h"
#include "modules/stats/recording.h"
#include "utils/log.h"
#include "utils/random.h"

namespace velmoran::modules::crafting {

namespace {

// Null covers both a world without Recipes and a kind without a recipe, so callers need a single
// test. The pointer leads into the resource's own map and must not be kept beyond the run.
const Recipe* find_recipe(const Recipes* recipes, inventory::ItemType kind) {
  if (recipes == nullptr) return nullptr;
  const auto found = recipes->recipes.find(kind);
  return found == recipes->recipes.end() ? nullptr : &found->second;
}

// A database given to a system's constructor wins over the process-wide one.
const inventory::ItemsDatabase& database_or_process(const inventory::ItemsDatabase* database) {
  return database != nullptr ? *database : inventory::items_database();
}

}  // namespace

void CraftSystemLimitByInventoryPlaces::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* recipes = world.try_fetch<Recipes>();
    const auto* inventories = ecs::try_read<inventory::InventoryComponent>(world);
    ecs::join(world.entities(), world.write<CraftComponent>()).each([&](ecs::Entity player, CraftComponent& craft) {
      for (CraftRequest& request : craft.requests) {
        const Recipe* recipe = find_recipe(recipes, request.item_type);
        const auto* inventory = inventories == nullptr ? nullptr : inventories->get(player);
        const auto item = inventory::find_item_record_in(database_or_process(database_), request.item_type);
        // A request that cannot be measured keeps its count and is left for CraftSystem to judge.
        // A count of 0 has to be skipped as well, because the clamp below needs an upper bound of
        // at least 1.
        if (recipe == nullptr || inventory == nullptr || !item || request.count == 0) continue;
        const std::uint64_t wanted = saturating_mul(recipe->count, request.count);
        // The division rounds down, so a craft that fits only in part is not counted. With 4 items
        // per craft and 10 crafts asked for, 40 are wanted; if 30 fit, 30 / 4 leaves 7 crafts.
        const std::uint64_t crafts = fitting_count(*inventory, *item, wanted) / recipe->count;
        // The upper bound keeps the count from growing and makes the narrowing to 32 bits
        // lossless; the lower one turns 0 fitting crafts into 1.
        request.count = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(crafts, 1, request.count));
      }
    });
  });
}

CraftSystem::CraftSystem(const Config& config)
    : every_n_send_(read_every_n_send(config, "analytics.every_n_craft_send")) {}

void CraftSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* recipes = world.try_fetch<Recipes>();
    auto& adds = world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>();
    // Analytics and experience are optional: without their channels items are still made, only
    // unreported or without experience.
    auto* analytics = world.try_fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>();
    auto* experience_events = world.try_fetch_mut<ecs::EventChannel<experience::ExperienceEvent>>();
    auto& inventories = world.write<inventory::InventoryComponent>();
    auto& networks = world.write<network::NetworkComponent>();
    const auto* users = ecs::try_read<authentication::AuthenticationComponent>(world);
    ecs::join(world.entities(), world.write<CraftComponent>(), ecs::maybe(networks))
        .each([&](ecs::Entity player, CraftComponent& craft, network::NetworkComponent* network) {
          for (const CraftRequest& request : craft.requests) {
            const Recipe* recipe = find_recipe(recipes, request.item_type);
            auto* inventory = inventories.get_mut(player);
            // The record's copy carries the kind asked for: a crate or key
            // borrows the record of logs but is made as itself.
            auto item = inventory::find_item_record_in(database_or_process(database_), request.item_type);
            // The checks have passed the request; what fails here is a world
            // without the player's inventory or an unconfigured kind, and the
            // request then leaves without an answer rather than a false one.
            if (recipe == nullptr || inventory == nullptr || !item) {
              VLOG_WARN(kLogTarget, "craft of {} for {} dropped: no recipe, inventory or item record",
                        inventory::item_type_display_name(request.item_type), player);
              continue;
            }
            // The ingredients are taken before anything is given, so no item comes out of a failed
            // taking. The count is the lowered one: a request cut from 10 crafts to 7 pays for 7.
            if (!take_all_items(inventory->grid, recipe->items, request.count)) continue;
            const std::uint64_t made = saturating_mul(recipe->count, request.count);
            // A recipe that yields 0 items adds no stack and no statistic, yet the answer and the
            // experience below still follow.
            if (made > 0) {
              inventory::ItemStack stack = inventory::make_item_stack(std::move(*item), made);
              // The crafter is the maker; a personal kind is bound to it.
              const auto* user = users == nullptr ? nullptr : users->get(player);
              if (user != nullptr) {
                if (stack.item.personal) stack.lock_hash = inventory::owner_tag(user->user_id);
                stack.source = user->user_id;
              }
              adds.write(inventory::InventoryAddEvent{std::move(stack), "craft", player, true});
              // The statistic's amount is 32 bits wide, so a larger total is capped at UINT32_MAX;
              // a plain cast would turn 4294967296 into 0.
              stats::record_statistic_for(
                  world, player,
                  stats::statistic_event(stats::StatisticKind::Craft, static_cast<std::uint16_t>(request.item_type),
                                         static_cast<std::uint32_t>(std::min<std::uint64_t>(made, UINT32_MAX))));
            }
            if (network != nullptr) network::queue_message(*network, CraftPipeline::answer(request, true, CraftPipeline::kCrafted));
            if (experience_events != nullptr) {
              experience_events->write(experience::ExperienceEvent{.kind = experience::ExperienceKind::Craft, .entity = player});
            }
            if (analytics != nullptr && sample_one_in(every_n_send_)) {
              analytics->write(accounts::AnalyticsEvent{
                  player,
                  std::string("player_craft"),
                  {{"item_type", std::string(inventory::item_type_name(request.item_type))}, {"count", std::to_string(made)}}});
            }
          }
          // Dropped requests go too; any left here would be crafted again on the next run.
          craft.requests.clear();
        });
  });
}

}  // namespace velmoran::modules::crafting

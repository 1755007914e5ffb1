/*
 * Decides, one yes or no at a time, whether a craft request may go on. A CraftView collects the
 * needed resources and storages from the world, and the rules read them without changing the
 * request or answering it. A kind without a recipe fails each rule, so none of them relies on
 * another having run first.
 */
#include "modules/crafting/systems/craft_checks.h"

#include "core/ecs/try_read.h"
#include "modules/crafting/inventory_items.h"

namespace velmoran::modules::crafting {

// Recipes, events and the two storages may be absent from the world; their pointers are then null,
// which the rules have to allow for.
CraftView::CraftView(ecs::World& world)
    : recipes(world.try_fetch<Recipes>()),
      events(world.try_fetch<gameevents::EventManager>()),
      experience(ecs::try_read<experience::ExperienceComponent>(world)),
      inventories(ecs::try_read<inventory::InventoryComponent>(world)),
      accounts(world) {}

const Recipe* CraftView::recipe(inventory::ItemType kind) const {
  if (recipes == nullptr) return nullptr;
  const auto found = recipes->recipes.find(kind);
  return found == recipes->recipes.end() ? nullptr : &found->second;
}

namespace craft_rules {

bool has_recipe(CraftView& view, ecs::Entity, const CraftRequest& request) {
  return view.recipe(request.item_type) != nullptr;
}

bool event_running(CraftView& view, ecs::Entity, const CraftRequest& request) {
  const Recipe* recipe = view.recipe(request.item_type);
  return recipe != nullptr && event_allows(view.events, recipe->event);
}

bool level_reached(CraftView& view, ecs::Entity player, const CraftRequest& request) {
  const Recipe* recipe = view.recipe(request.item_type);
  // The recipe's level itself is enough: level 5 passes a recipe of level 5.
  return recipe != nullptr && player_level(view.experience, player) >= recipe->level;
}

bool unlocked(CraftView& view, ecs::Entity player, const CraftRequest& request) {
  const Recipe* recipe = view.recipe(request.item_type);
  // The account is consulted only for a recipe that has to be unlocked; others pass without one.
  return recipe != nullptr && (!recipe->unlock || view.accounts.has_unlocked(player, &backend::UserData::unlocked_recipes, request.item_type));
}

// Tests the grid for the whole count as it stands in the request. Nothing is set aside, so
// CraftSystem still has to take the ingredients itself and check that this succeeded.
bool has_ingredients(CraftView& view, ecs::Entity player, const CraftRequest& request) {
  const auto* inventory = view.inventories == nullptr ? nullptr : view.inventories->get(player);
  const Recipe* recipe = view.recipe(request.item_type);
  return inventory != nullptr && recipe != nullptr && holds_items(inventory->grid, recipe->items, request.count);
}

}  // namespace craft_rules
}  // namespace velmoran::modules::crafting

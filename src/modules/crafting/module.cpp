/*
 * Assembles the crafting module from its component kinds, its systems and a setup step that loads
 * the recipes and products. The craft, shop and repair systems register pipeline by pipeline,
 * input first, then the checks, then the system that carries requests out, since the checks work
 * on the list the input has filled and the final system on what they leave. Setup fails when a
 * recipe or product makes or sells a kind that has no item record.
 */
#include "modules/crafting/module.h"

#include <string>
#include <utility>

#include "modules/crafting/components.h"
#include "modules/crafting/settings.h"
#include "modules/crafting/systems/craft.h"
#include "modules/crafting/systems/craft_checks.h"
#include "modules/crafting/systems/craft_input.h"
#include "modules/crafting/systems/repair.h"
#include "modules/crafting/systems/repair_input.h"
#include "modules/crafting/systems/repair_system.h"
#include "modules/crafting/systems/shop.h"
#include "modules/crafting/systems/shop_checks.h"
#include "modules/crafting/systems/shop_input.h"
#include "modules/crafting/systems/smelter_system.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::crafting {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"CraftComponent", &core::gameworld::register_kind<CraftComponent>},
    {"RepairItemsComponent", &core::gameworld::register_kind<RepairItemsComponent>},
    {"ShopComponent", &core::gameworld::register_kind<ShopComponent>},
    {"RepairComponent", &core::gameworld::register_kind<RepairComponent>},
    {"SmelterComponent", &core::gameworld::register_kind<SmelterComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<CraftSystemNetworkInput>(registry);
  pipeline::register_checks<CraftPipeline>(registry);
  // Registered after the check rows, which have by then answered the requests they refuse and
  // removed them from the list, and before `CraftSystem`, which carries out the rest.
  core::gameworld::register_system<CraftSystemLimitByInventoryPlaces>(registry);
  core::gameworld::register_system<CraftSystem>(registry);
  core::gameworld::register_system<ShopSystemNetworkInput>(registry);
  pipeline::register_checks<ShopPipeline>(registry);
  core::gameworld::register_system<ShopSystemLimitByInventoryPlaces>(registry);
  core::gameworld::register_system<ShopSystem>(registry);
  core::gameworld::register_system<RepairSystemNetworkInput>(registry);
  pipeline::register_checks<RepairPipeline>(registry);
  core::gameworld::register_system<RepairItemsSystem>(registry);
  core::gameworld::register_system<RepairSystem>(registry);
  core::gameworld::register_system<SmelterSystem>(registry);
}

// What the craft and shop systems hand out must have an item record.
template <class Map>
Expected<bool> check_item_records(const Map& entries, std::string_view section) {
  // Only the map's key is looked up, so one template serves recipes and products alike. An empty
  // map passes, and the first kind without a record ends the scan with an error naming the section
  // and the kind. A recipe's ingredients are not looked up here.
  for (const auto& [kind, entry] : entries) {
    if (inventory::find_item_info(inventory::items_database(), kind) == nullptr) {
      return fail("Bad setting " + std::string(section) + "." + std::string(inventory::item_type_name(kind)) +
                  ": the item has no record in the items settings");
    }
  }
  return true;
}

// Both sections are read and checked before either becomes a resource, so a bad "shop" section
// leaves the world without recipes as well, instead of half set up.
Expected<bool> insert_crafting_resources(ecs::World& world, const core::gameworld::WorldSetupContext& context) {
  auto recipes = read_recipes_configuration(context.config);
  if (!recipes) return fail(recipes.error());
  if (auto checked = check_item_records(recipes->recipes, "craft"); !checked) return checked;
  auto products = read_shop_config(context.config);
  if (!products) return fail(products.error());
  if (auto checked = check_item_records(products->products, "shop"); !checked) return checked;
  world.insert_resource(std::move(*recipes));
  world.insert_resource(std::move(*products));
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "crafting",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = insert_crafting_resources};
}

}  // namespace velmoran::modules::crafting

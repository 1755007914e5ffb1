#include "modules/inventory/module.h"

#include <utility>

#include "core/ecs/event_channel.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/bundle.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "utils/log.h"

namespace velmoran::modules::inventory {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::inventory";

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"InventoryComponent", &core::gameworld::register_kind<InventoryComponent>},
    {"ItemPlatformComponent", &core::gameworld::register_kind<ItemPlatformComponent>},
    {"ChestComponent", &core::gameworld::register_kind<ChestComponent>},
    {"BagComponent", &core::gameworld::register_kind<BagComponent>},
    {"ChestTemplate", &core::gameworld::register_kind<ChestTemplate>},
};

Expected<bool> set_up_inventory(ecs::World& world, const core::gameworld::WorldSetupContext& context) {
  // Built here rather than at its first lookup, so that a broken items table
  // stops start-up (naming the section and key) instead of a running game.
  const ItemsDatabase& database = items_database();
  auto bundles = read_bundles_config(context.config);
  if (!bundles) return fail("Can't read bundles: " + bundles.error());
  if (const auto* pack = bundles->find(kStartPackBundle)) {
    for (const ItemType kind : kinds_without_record(*pack, database)) {
      VLOG_WARN(kLogTarget, "[STARTUP] bundles.{}: the item {} has no record in the items settings, so start packs "
                "leave it out", kStartPackBundle, item_type_name(kind));
    }
  }
  world.insert_resource(std::move(*bundles));
  world.insert_resource(ecs::EventChannel<InventoryAddEvent>{});
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "inventory",
          .component_kinds = kKinds,
          .set_up_world = set_up_inventory};
}

}  // namespace velmoran::modules::inventory

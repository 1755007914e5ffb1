#include "modules/inventory/bundle.h"

#include <utility>

#include "modules/inventory/grid.h"
#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::inventory {

const std::vector<BundleItem>* Bundles::find(std::string_view name) const {
  const auto found = bundles.find(name);
  return found == bundles.end() ? nullptr : &found->second;
}

Expected<std::map<std::string, std::vector<BundleItem>, std::less<>>> read_bundle_table(const Config& config,
                                                                                         std::string_view key) {
  auto names = config.get_table_keys(key);
  if (!names) return fail(names.error());
  std::map<std::string, std::vector<BundleItem>, std::less<>> table;
  for (std::string& name : *names) {
    auto items = read_build_items(config, std::string(key) + "." + name);
    if (!items) return fail(items.error());
    table.emplace(std::move(name), std::move(*items));
  }
  return table;
}

Expected<Bundles> read_bundles_config(const Config& config, const ItemsDatabase& database) {
  auto table = read_bundle_table(config, "bundles");
  if (!table) return fail(table.error());
  if (const auto pack = table->find(kStartPackBundle); pack != table->end()) {
    for (const BundleItem& item : pack->second) {
      if (find_item_info(database, item.kind) == nullptr) {
        return fail("bundles." + std::string(kStartPackBundle) + ": the item " + std::string(item_type_name(item.kind)) +
                    " has no record in the items settings");
      }
    }
  }
  return Bundles{std::move(*table)};
}

void add_start_pack(Grid& grid, const std::vector<BundleItem>& pack, const std::optional<std::string>& user_id,
                    const ItemsDatabase& database) {
  for (const BundleItem& item : pack) {
    std::optional<ItemInfo> record = find_item_record_in(database, item.kind);
    if (!record) continue;
    const bool material = record->item_action.kind == ItemActionKind::none;
    ItemStack stack = make_item_stack(std::move(*record), item.count);
    stack.source = user_id;
    std::optional<ItemStack> rest = std::move(stack);
    if (material) rest = add_stack_to_grid_from(grid, std::move(*rest), kMaterialFirstSlot);
    if (rest) (void)add_stack_to_grid(grid, std::move(*rest));
  }
}

}  // namespace velmoran::modules::inventory

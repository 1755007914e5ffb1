#include "modules/inventory/bundle.h"

#include <algorithm>
#include <utility>

#include "modules/inventory/grid.h"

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

Expected<Bundles> read_bundles_config(const Config& config) {
  auto table = read_bundle_table(config, "bundles");
  if (!table) return fail(table.error());
  return Bundles{std::move(*table)};
}

std::vector<ItemType> kinds_without_record(const std::vector<BundleItem>& items, const ItemsDatabase& database) {
  std::vector<ItemType> missing;
  for (const BundleItem& item : items) {
    if (find_item_info(database, item.kind) != nullptr) continue;
    if (std::find(missing.begin(), missing.end(), item.kind) == missing.end()) missing.push_back(item.kind);
  }
  return missing;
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

#include "modules/inventory/bundle.h"

#include <utility>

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

}  // namespace velmoran::modules::inventory

/*
 * Reads the item platform's settings through a table that pairs each key suffix with its reader;
 * settings::read_keys applies the table to one component under the given prefix.
 */
#include "modules/inventory/settings.h"

#include <span>
#include <string>
#include <utility>

#include "core/argconfig/settings_reader.h"
#include "modules/dropset/settings.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::inventory {
namespace {

// Assigns only when the whole list was read, so a failed read leaves the earlier sets in place.
void read_sets(const Config& config, const std::string& key, ItemPlatformComponent& platform) {
  if (auto sets = dropset::read_drop_set_list(config, key, &find_item_record)) platform.sets = std::move(*sets);
}

constexpr settings::Key<ItemPlatformComponent> kItemPlatformKeys[] = {
    {".item_platform.sets", &read_sets},
    settings::field<&ItemPlatformComponent::timeout>(".item_platform.timeout"),
};

}  // namespace

void read_item_platform_component(ItemPlatformComponent& platform, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kItemPlatformKeys), platform, prefix, config);
}

}  // namespace velmoran::modules::inventory

#include "modules/lootbox/settings.h"

#include <string>
#include <utility>

#include "modules/inventory/items_database.h"
#include "modules/inventory/key_type.h"
#include "utils/text.h"

namespace velmoran::modules::lootbox {

void read_crate_config(CrateComponent& crate, std::string_view prefix, const Config& config,
                       const dropset::ItemRecordLookup& records) {
  const std::string base(prefix);
  if (auto sets = dropset::read_drop_set_list(config, base + ".crate.sets", records)) crate.sets = std::move(*sets);
  if (auto text = config.get_string(base + ".crate.key_type")) {
    if (const auto key = inventory::parse_key_type(to_lower_unicode(*text))) crate.key_type = *key;
  }
}

void read_crate_config(CrateComponent& crate, std::string_view prefix, const Config& config) {
  read_crate_config(crate, prefix, config, &inventory::find_item_record);
}

}  // namespace velmoran::modules::lootbox

#pragma once
// The crate reader its kinds' builders call: "<prefix>.crate.sets" (drop-set
// entries, taken whole or not at all) and "<prefix>.crate.key_type" (bronze,
// silver, golden or scissors, any letter case). A key that is missing or does
// not read leaves its field as the builder made it, silently.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/dropset/settings.h"
#include "modules/lootbox/components.h"

namespace velmoran::modules::lootbox {

// Item records come from `records` (the process-wide items database unless
// given).
void read_crate_config(CrateComponent& crate, std::string_view prefix, const Config& config,
                       const dropset::ItemRecordLookup& records);
void read_crate_config(CrateComponent& crate, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::lootbox

#pragma once
// The break reader of the breakable kinds' builders: "<prefix>.break.damage"
// (a finite number that fits 32 bits) and "<prefix>.break.drop" (a table of
// item name to count, replacing the list whole). A key that is missing or
// does not read leaves its field as the builder made it, silently; an item
// name that names no item kind throws settings::SettingsError naming the key.
#include <functional>
#include <optional>
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/breakable/components.h"
#include "modules/inventory/item_info.h"

namespace velmoran::modules::breakable {

// The record a new stack of a kind carries; empty when none is known.
using ItemRecordLookup = std::function<std::optional<inventory::ItemInfo>(inventory::ItemType)>;

// Item records come from `records` (the process-wide items database unless given).
void read_break_config(BreakComponent& component, std::string_view prefix, const Config& config,
                       const ItemRecordLookup& records);
void read_break_config(BreakComponent& component, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::breakable

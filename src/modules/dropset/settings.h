#pragma once
// Readers of drop-set settings: the component of an entity kind and the list
// of drop-set records it shares with item platforms.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/dropset/components.h"
#include "modules/inventory/item_info.h"
#include "utils/expected.h"

namespace velmoran::modules::dropset {

// The record a new stack of a kind carries; empty when none is known.
using ItemRecordLookup = std::function<std::optional<inventory::ItemInfo>(inventory::ItemType)>;

// The list of drop-set tables at `key`, each entry numbered by its position.
// An entry is a table: "ty" the schedule (a name, or for the event schedules
// a one-member table {"event": <game event kind>}), "%" the chance (required,
// 0 or more), "^" limit (-1), "#" level (0), "$" cost (1), every other key an
// item name with its count (0 or more). One failing entry fails the list. An item name that names no
// item kind throws settings::SettingsError naming `key`; a kind without a
// record from `records` fails the list.
Expected<std::vector<DropSet>> read_drop_set_list(const Config& config, std::string_view key,
                                                  const ItemRecordLookup& records);

// The ".dropset.*" keys under `prefix`; each missing or unusable one keeps its
// field, and `sets` is replaced only when the whole list reads (its item
// records from the items database).
void read_dropset_component(DropSetComponent& drops, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::dropset

#pragma once
// Lists of item kinds with counts as settings write them (building prices,
// recipes, bundles): [{"item": "<kind name>", "count": <n>}, ...].
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/inventory/item_kinds.h"
#include "utils/expected.h"

namespace velmoran::modules::inventory {

struct ItemCount {
  ItemType kind = kNoItem;
  std::uint64_t count = 0;
};

// The list at `key`, in its order. Each element is a table with "item" (a
// kind name in any letter case; numbers are read as their written form) and
// "count" (a whole number, 0 or more). The first failing element fails the
// list: a missing member gives "<element> is missing "<member>" field", a
// name that is no kind "Can't parse item type: <name>"; every error ends with
// " for key `<key>`" unless the configuration's own error already names it.
Expected<std::vector<ItemCount>> read_build_items(const Config& config, std::string_view key);

}  // namespace velmoran::modules::inventory

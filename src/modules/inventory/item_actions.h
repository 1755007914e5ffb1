#pragma once
// The reader of an item's action: the `.item_action` section of an item's
// settings. Each action kind has an ordered list of settings (key, value type,
// default); one loop reads them in that order, so the first required key that
// is missing or unusable is the one an error names.
#include <stdexcept>
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/inventory/item_info.h"
#include "utils/expected.h"

namespace velmoran::modules::inventory {

// The message of a settings fault that stops the process at once rather than
// failing the one item (a name that is no tag or no entity kind inside the
// lists and tag tables of an action).
inline constexpr std::string_view kUnwrapFailure = "called `Result::unwrap()` on an `Err` value";

// Thrown by the record readers for such a fault; `what()` starts with kUnwrapFailure.
class ItemSettingsFatal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One item's action from the keys under `prefix` (for example
// "items.sword.item_action"): ".type" (letter case ignored) selects the kind,
// then that kind's settings are read in their fixed order. A required key
// that is missing or does not convert ends the reading with its error (the
// configuration's not-found or type error; the key itself for a text naming
// no value of an enumeration); a key with a default takes the default on any
// failure. A ".type" naming no kind fails with a not-found error naming the
// prefix. Throws ItemSettingsFatal for a name that is no entity kind in the
// lists of a "spawn" action, or no tag in a "spawn" tag list or a weapon's
// tag table.
Expected<ItemAction> read_item_action_config(const Config& config, std::string_view prefix);

}  // namespace velmoran::modules::inventory

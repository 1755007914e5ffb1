#pragma once
// Key types by their settings names: the key an "open" action uses and the
// key a crate belongs to are read with this one parser.
#include <optional>
#include <string_view>

#include "modules/inventory/item_info.h"

namespace velmoran::modules::inventory {

// The key type of a lower-case name: "bronze", "silver", "golden" or
// "scissors"; nothing for any other text.
constexpr std::optional<KeyType> parse_key_type(std::string_view lowered) {
  if (lowered == "bronze") return KeyType::bronze;
  if (lowered == "silver") return KeyType::silver;
  if (lowered == "golden") return KeyType::golden;
  if (lowered == "scissors") return KeyType::scissors;
  return std::nullopt;
}

}  // namespace velmoran::modules::inventory

#include "modules/inventory/item_kinds.h"

#include <algorithm>

#include "core/argconfig/config_json.h"
#include "utils/text.h"

namespace velmoran::modules::inventory {
namespace {

constexpr std::size_t kLongestItemName = [] {
  std::size_t longest = 0;
  for (const ItemKindRow& row : kItemKinds) longest = std::max(longest, row.settings_name.size());
  return longest;
}();

// The value at the key as text: a text as it is, another scalar in its
// written form (true, 5, 2.5), as the configuration's text reads give it.
Expected<std::string> scalar_text(const Config& config, std::string_view key) {
  const ConfigNode* node = config.node(key);
  if (node == nullptr) return config.get_string(key);  // the missing-key error
  switch (node->kind()) {
    case ConfigNode::Kind::text:
      return node->value.get<std::string>();
    case ConfigNode::Kind::boolean:
    case ConfigNode::Kind::integer:
    case ConfigNode::Kind::floating:
      return node->value.dump();
    default:
      return config.get_string(key);  // the type error
  }
}

}  // namespace

Expected<ItemType> parse_item_type(std::string_view text) {
  std::array<char, kLongestItemName> buffer{};
  if (const auto length = lower_ascii_form(text, buffer)) {
    const std::string_view lowered(buffer.data(), *length);
    for (const ItemKindRow& row : kItemKinds) {
      if (row.settings_name == lowered) return row.type;
    }
  }
  return fail("no match");
}

Expected<ItemType> get_item_type_setting(const Config& config, std::string_view key) {
  // A missing key or a table or list keeps the reader's own error, which
  // names the key; only a text (or number) that names no kind is reported
  // as the bare key.
  const auto text = scalar_text(config, key);
  if (!text) return fail(text.error());
  const auto type = parse_item_type(*text);
  if (!type) return fail(std::string(key));
  return *type;
}

Expected<ItemType> read_optional_item_type(const Config& config, std::string_view key) {
  const ConfigNode* node = config.node(key);
  if (node == nullptr || node->kind() == ConfigNode::Kind::nil) return kNoItem;
  auto text = scalar_text(config, key);
  if (!text) return fail(text.error());
  if (text->empty()) return kNoItem;
  const auto type = parse_item_type(*text);
  if (!type) return fail(std::string(key));
  return *type;
}

Expected<ItemType> deserialize_item_type(const Config& config, std::string_view key) {
  auto text = scalar_text(config, key);
  if (!text) return fail(text.error());
  const auto type = parse_item_type(*text);
  if (!type) return fail("unknown variant `" + *text + "`, there are no variants");
  return *type;
}

}  // namespace velmoran::modules::inventory

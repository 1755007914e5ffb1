#include "modules/authentication/unlocked_config.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/argconfig/config_json.h"

namespace velmoran::modules::authentication {
namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 4> kVariantNames = {"Item", "Building", "Skin", "ItemSkin"};

Expected<std::int32_t> int32_of(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return static_cast<std::int32_t>(number);
    }
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(number);
    }
  }
  return fail(fmt::format("invalid value: {}, expected i32", value.dump()));
}

Expected<std::string> text_of(const Json& value) {
  if (!value.is_string()) return fail(fmt::format("invalid type: {}, expected a string", value.dump()));
  return value.get<std::string>();
}

Expected<std::size_t> variant_of(const Json& value) {
  if (value.is_string()) {
    const std::string name = value.get<std::string>();
    for (std::size_t i = 0; i < kVariantNames.size(); ++i) {
      if (kVariantNames[i] == name) return i;
    }
    return fail(fmt::format("unknown variant `{}`, expected one of `Item`, `Building`, `Skin`, `ItemSkin`", name));
  }
  if (value.is_number_unsigned() || value.is_number_integer()) {
    const bool in_range = value.is_number_unsigned() ? value.get<std::uint64_t>() < 4
                                                     : (value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() < 4);
    if (in_range) return static_cast<std::size_t>(value.get<std::int64_t>());
    return fail(fmt::format("invalid value: {}, expected variant index 0 <= i < 4", value.dump()));
  }
  return fail(fmt::format("invalid type: {}, expected a variant name or index", value.dump()));
}

Expected<inventory::ItemType> item_of(const Json& value) {
  auto name = text_of(value);
  if (!name) return fail(name.error());
  auto kind = inventory::parse_item_type(*name);
  if (!kind) return fail(fmt::format("unknown item kind \"{}\"", *name));
  return *kind;
}

Expected<entities::EntityType> building_of(const Json& value) {
  auto name = text_of(value);
  if (!name) return fail(name.error());
  auto kind = entities::parse_entity_type(*name);
  if (!kind) return fail(fmt::format("unknown entity kind \"{}\"", *name));
  return *kind;
}

Expected<Unlockable> payload_of(std::size_t variant, const Json& content) {
  switch (variant) {
    case 0: {
      auto kind = item_of(content);
      if (!kind) return fail(kind.error());
      return Unlockable{unlockable::Item{*kind}};
    }
    case 1: {
      auto kind = building_of(content);
      if (!kind) return fail(kind.error());
      return Unlockable{unlockable::Building{*kind}};
    }
    case 2: {
      auto id = int32_of(content);
      if (!id) return fail(id.error());
      return Unlockable{unlockable::Skin{*id}};
    }
    default: {
      if (!content.is_array() || content.size() != 2) {
        return fail(fmt::format("invalid value: {}, expected tuple variant Unlockable::ItemSkin with 2 elements",
                                content.dump()));
      }
      auto kind = item_of(content[0]);
      if (!kind) return fail(kind.error());
      auto skin = int32_of(content[1]);
      if (!skin) return fail(skin.error());
      return Unlockable{unlockable::ItemSkin{*kind, *skin}};
    }
  }
}

Expected<Unlockable> unlockable_of(const Json& value) {
  const Json* ty = nullptr;
  const Json* content = nullptr;
  if (value.is_object()) {
    const auto t = value.find("ty");
    const auto c = value.find("content");
    if (t == value.end()) return fail("missing field `ty`");
    if (c == value.end()) return fail("missing field `content`");
    ty = &*t;
    content = &*c;
  } else if (value.is_array() && value.size() == 2) {
    ty = &value[0];
    content = &value[1];
  } else {
    return fail(fmt::format("invalid type: {}, expected adjacently tagged enum Unlockable", value.dump()));
  }
  auto variant = variant_of(*ty);
  if (!variant) return fail(variant.error());
  return payload_of(*variant, *content);
}

std::string at_key(std::string_view key, const std::string& error) { return fmt::format("{}: {}", key, error); }

}  // namespace

Expected<Unlockable> read_unlockable(const Config& config, std::string_view key) {
  const ConfigNode* node = config.node(key);
  if (node == nullptr) return fail(fmt::format("missing key `{}`", key));
  auto value = unlockable_of(node->value);
  if (!value) return fail(at_key(key, value.error()));
  return value;
}

Expected<Unlockable> read_unlockable_value(const Json& value) { return unlockable_of(value); }

Expected<Unlockable> parse_unlockable(std::string_view json) {
  Json value = Json::parse(json, nullptr, false);
  if (value.is_discarded()) return fail("not a JSON text");
  return unlockable_of(value);
}

Expected<std::vector<inventory::ItemType>> read_item_kind_list(const Config& config, std::string_view key) {
  if (auto size = config.get_array_size(key); !size) return fail(size.error());
  std::vector<inventory::ItemType> kinds;
  for (const Json& element : config.node(key)->value) {
    auto kind = item_of(element);
    if (!kind) return fail(at_key(key, kind.error()));
    kinds.push_back(*kind);
  }
  return kinds;
}

Expected<UnlockedEntry> read_unlocked_conf(const Config& config, std::string_view prefix) {
  UnlockedEntry entry;
  const std::string ty_key = fmt::format("{}.ty", prefix);
  auto ty = config.get_int(ty_key);
  if (!ty) return fail(ty.error());
  if (*ty < 0 || *ty > std::numeric_limits<std::int32_t>::max()) {
    return fail(at_key(ty_key, fmt::format("{} is not a rank level (0 to 2147483647)", *ty)));
  }
  entry.ty = static_cast<std::int32_t>(*ty);

  auto craft = read_item_kind_list(config, fmt::format("{}.craft", prefix));
  if (!craft) return fail(craft.error());
  entry.craft = std::move(*craft);

  const std::string buildings_key = fmt::format("{}.buildings", prefix);
  if (auto size = config.get_array_size(buildings_key); !size) return fail(size.error());
  for (const Json& element : config.node(buildings_key)->value) {
    auto kind = building_of(element);
    if (!kind) return fail(at_key(buildings_key, kind.error()));
    entry.buildings.push_back(*kind);
  }
  return entry;
}

Expected<UnlockedRecipesConfiguration> read_unlocked_table(const Config& config, std::string_view key) {
  auto names = config.get_table_keys(key);
  if (!names) return fail(at_key(key, names.error()));
  UnlockedRecipesConfiguration configuration;
  for (const std::string& name : *names) {
    auto entry = read_unlocked_conf(config, fmt::format("{}.{}", key, name));
    if (!entry) return fail(entry.error());
    const std::int32_t ty = entry->ty;
    configuration.entries.insert_or_assign(ty, std::move(*entry));
  }
  return configuration;
}

Expected<UnlockedRecipesConfiguration> load_unlocked_config(const Config& config) {
  return read_unlocked_table(config, "unlocked");
}

}  // namespace velmoran::modules::authentication

#include "core/deserializeable/records.h"

#include <fmt/format.h>

#include <limits>

#include "core/argconfig/config_json.h"

namespace velmoran {
namespace {

// A value inside a record: the JSON value, the source it came from and its
// place ("drops[2].entities[0].count") for error texts.
struct Located {
  const nlohmann::json& value;
  const std::string& origin;
  std::string where;
};

std::string not_found(std::string_view where) { return fmt::format("configuration property \"{}\" not found", where); }

std::string invalid_type(const Located& at, std::string_view expected) {
  ConfigNode described;
  described.value = at.value;
  return fmt::format("invalid type: {}, expected {} for key `{}` in {}", describe_value(described), expected, at.where,
                     at.origin);
}

std::string lowered(std::string_view key) {
  std::string out(key);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Expected<const ConfigNode*> node_at(const Config& config, std::string_view key) {
  const ConfigNode* node = config.node(key);
  if (!node) return fail(not_found(lowered(key)));
  return node;
}

Expected<std::int64_t> to_int(const Located& at) {
  if (auto value = json_to_int(at.value)) return *value;
  return fail(invalid_type(at, "an integer"));
}

Expected<double> to_f64(const Located& at) {
  if (auto value = json_to_f64(at.value)) return *value;
  return fail(invalid_type(at, "a floating point number"));
}

Expected<std::string> to_text(const Located& at) {
  if (at.value.is_string()) return at.value.get<std::string>();
  return fail(invalid_type(at, "a string"));
}

bool expect_kind(const Located& at, bool ok, std::string_view expected, std::string& error) {
  if (!ok) error = invalid_type(at, expected);
  return ok;
}

// The member `name` of a table value, or the not-found error.
Expected<Located> member(const Located& table, std::string_view name) {
  const auto it = table.value.find(name);
  std::string where = table.where + "." + std::string(name);
  if (it == table.value.end()) return fail(not_found(where));
  return Located{*it, table.origin, std::move(where)};
}

Located element(const Located& list, std::size_t index, const nlohmann::json& value) {
  return Located{value, list.origin, fmt::format("{}[{}]", list.where, index)};
}

Expected<NamedCount> read_entity_entry(const Located& entry) {
  std::string error;
  if (!expect_kind(entry, entry.value.is_object(), "a map", error)) return fail(error);
  Expected<Located> entity = member(entry, "entity");
  if (!entity) return fail(entity.error());
  Expected<std::string> name = to_text(*entity);
  if (!name) return fail(name.error());
  Expected<Located> count_at = member(entry, "count");
  if (!count_at) return fail(count_at.error());
  Expected<std::int64_t> count = to_int(*count_at);
  if (!count) return fail(count.error());
  return NamedCount{std::move(*name), *count};
}

Expected<NamedEntitySet> read_entity_set(const Located& element_at) {
  std::string error;
  if (!expect_kind(element_at, element_at.value.is_object(), "a map", error)) return fail(error);
  Expected<Located> chance_at = member(element_at, "chance");
  if (!chance_at) return fail(chance_at.error());
  Expected<std::int64_t> chance = to_int(*chance_at);
  if (!chance) return fail(chance.error());
  Expected<Located> entities_at = member(element_at, "entities");
  if (!entities_at) return fail(entities_at.error());
  if (!expect_kind(*entities_at, entities_at->value.is_array(), "a sequence", error)) return fail(error);

  NamedEntitySet set;
  set.chance = *chance;
  set.entities.reserve(entities_at->value.size());
  std::size_t index = 0;
  for (const nlohmann::json& entry : entities_at->value) {
    Expected<NamedCount> read = read_entity_entry(element(*entities_at, index++, entry));
    if (!read) return fail(read.error());
    set.entities.push_back(std::move(*read));
  }
  return set;
}

}  // namespace

std::string unknown_name_error(std::string_view where, std::string_view name) {
  return fmt::format("`{}`: unknown name \"{}\"", where, name);
}

Expected<std::vector<NamedEntitySet>> read_named_entity_sets(const Config& config, std::string_view key) {
  Expected<const ConfigNode*> node = node_at(config, key);
  if (!node) return fail(node.error());
  const Located list{(*node)->value, (*node)->origin(), lowered(key)};
  std::string error;
  if (!expect_kind(list, list.value.is_array(), "a sequence", error)) return fail(error);

  std::vector<NamedEntitySet> sets;
  sets.reserve(list.value.size());
  std::size_t index = 0;
  for (const nlohmann::json& value : list.value) {
    Expected<NamedEntitySet> set = read_entity_set(element(list, index++, value));
    if (!set) return fail(set.error());
    sets.push_back(std::move(*set));
  }
  return sets;
}

Expected<std::vector<std::string>> read_text_list(const Config& config, std::string_view key) {
  Expected<const ConfigNode*> node = node_at(config, key);
  if (!node) return fail(node.error());
  const Located list{(*node)->value, (*node)->origin(), lowered(key)};
  std::string error;
  if (!expect_kind(list, list.value.is_array(), "a sequence", error)) return fail(error);

  std::vector<std::string> texts;
  texts.reserve(list.value.size());
  std::size_t index = 0;
  for (const nlohmann::json& value : list.value) {
    Expected<std::string> text = to_text(element(list, index++, value));
    if (!text) return fail(text.error());
    texts.push_back(std::move(*text));
  }
  return texts;
}

Expected<const ConfigNode*> read_table_node(const Config& config, std::string_view key) {
  Expected<const ConfigNode*> node = node_at(config, key);
  if (!node) return fail(node.error());
  const Located at{(*node)->value, (*node)->origin(), lowered(key)};
  std::string error;
  if (!expect_kind(at, (*node)->is_table(), "a map", error)) return fail(error);
  return node;
}

Expected<std::vector<NamedNumber>> read_number_table(const Config& config, std::string_view key) {
  Expected<const ConfigNode*> table = read_table_node(config, key);
  if (!table) return fail(table.error());
  const std::string where = lowered(key);
  std::vector<NamedNumber> entries;
  entries.reserve((*table)->entries.size());
  for (const auto& [name, child] : (*table)->entries) {
    Expected<double> number = to_f64(Located{child.value, child.origin(), where + "." + name});
    if (!number) return fail(number.error());
    entries.push_back({name, static_cast<float>(*number)});
  }
  return entries;
}

Expected<std::vector<NamedCount>> read_count_table(const ConfigNode& table, std::string_view where) {
  const Located at{table.value, table.origin(), std::string(where)};
  std::string error;
  if (!expect_kind(at, table.is_table(), "a map", error)) return fail(error);
  std::vector<NamedCount> entries;
  // The JSON value, not the per-name entries: a table taken out of a list is
  // a node without entries.
  entries.reserve(table.value.size());
  for (const auto& [name, value] : table.value.items()) {
    Expected<std::int64_t> count = to_int(Located{value, at.origin, at.where + "." + name});
    if (!count) return fail(count.error());
    entries.push_back({name, *count});
  }
  return entries;
}

Expected<std::int32_t> read_allowance_field(const Config& config, std::string_view key) {
  Expected<const ConfigNode*> table = read_table_node(config, key);
  if (!table) return fail(table.error());
  const ConfigNode* field = (*table)->child("allowance");
  if (!field) {
    // The table may hold environment texts, which need not be valid UTF-8.
    const std::string shown = (*table)->value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return fail(fmt::format("{} is missing \"allowance\" field", shown));
  }
  const Located at{field->value, field->origin(), lowered(key) + ".allowance"};
  Expected<std::int64_t> value = to_int(at);
  if (!value) return fail(value.error());
  if (*value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max()) {
    return fail(invalid_type(at, "a 32-bit integer"));
  }
  return static_cast<std::int32_t>(*value);
}

}  // namespace velmoran

#pragma once
// Readers of the records of the "build", "craft" and "shop" sections: each
// record is a table whose fields are read by a table of rows (field name,
// reader). A field that is absent keeps the record's default; a field of the
// wrong type fails the record, and the section reader turns the failure into
// a settings error naming the field's full key. Fields that no row names are
// left for the clients, which get the same files.
// Include only in .cpp files: it brings in nlohmann/json.
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"
#include "modules/crafting/components.h"
#include "modules/gamemode/game_event_kind.h"
#include "utils/expected.h"

namespace velmoran::modules::crafting::records {

using Json = nlohmann::json;

template <class Record>
struct FieldRow {
  std::string_view name;
  Expected<bool> (*read)(const Json& value, Record& record);
};

// The record at `key` from its table; each row's field in row order.
template <class Record>
Record read_record(const Json& value, std::span<const FieldRow<Record>> rows, const std::string& key) {
  if (!value.is_object()) throw settings::SettingsError(key, "invalid type: " + std::string(value.type_name()) + ", expected a map");
  Record record;
  for (const FieldRow<Record>& row : rows) {
    const auto found = value.find(std::string(row.name));
    if (found == value.end() || found->is_null()) continue;
    auto read = row.read(*found, record);
    if (!read) throw settings::SettingsError(key + "." + std::string(row.name), read.error());
  }
  return record;
}

inline Expected<std::int64_t> as_int(const Json& value, std::int64_t low, std::int64_t high) {
  const auto number = value.is_structured() || value.is_boolean() ? std::nullopt : json_to_int(value);
  if (!number) return fail("invalid type: expected an integer");
  if (*number < low || *number > high) return fail("invalid value: " + std::to_string(*number) + " is out of range");
  return *number;
}

inline Expected<double> as_number(const Json& value) {
  const auto number = value.is_structured() || value.is_boolean() ? std::nullopt : json_to_f64(value);
  if (!number) return fail("invalid type: expected a number");
  return *number;
}

inline Expected<bool> as_bool(const Json& value) {
  if (!value.is_boolean()) return fail("invalid type: expected a boolean");
  return value.get<bool>();
}

inline Expected<std::string> as_text(const Json& value) {
  if (!value.is_string()) return fail("invalid type: expected a string");
  return value.get<std::string>();
}

// A level: a whole number from 0 to 2^31-1.
template <class Record, std::int32_t Record::*Member>
Expected<bool> level_field(const Json& value, Record& record) {
  auto level = as_int(value, 0, std::numeric_limits<std::int32_t>::max());
  if (!level) return fail(level.error());
  record.*Member = static_cast<std::int32_t>(*level);
  return true;
}

template <class Record, bool Record::*Member>
Expected<bool> bool_field(const Json& value, Record& record) {
  auto flag = as_bool(value);
  if (!flag) return fail(flag.error());
  record.*Member = *flag;
  return true;
}

template <class Record, std::optional<std::string> Record::*Member>
Expected<bool> text_field(const Json& value, Record& record) {
  auto text = as_text(value);
  if (!text) return fail(text.error());
  record.*Member = std::move(*text);
  return true;
}

// A game event by its kind name ("halloween", "christmas", ...), letter case ignored.
template <class Record, std::optional<std::string> Record::*Member>
Expected<bool> event_field(const Json& value, Record& record) {
  auto text = as_text(value);
  if (!text) return fail(text.error());
  std::string name = *text;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!gamemode::game_event_kind_type(name)) return fail("unknown variant `" + *text + "`");
  record.*Member = std::move(name);
  return true;
}

// A list of {"item": name, "count": n} tables, as read_build_items reads it,
// with the lines of one kind summed into the first of them (at most 2^63-1).
Expected<ItemAmounts> read_item_amounts(const Json& value);

template <class Record, ItemAmounts Record::*Member>
Expected<bool> items_field(const Json& value, Record& record) {
  auto items = read_item_amounts(value);
  if (!items) return fail(items.error());
  record.*Member = std::move(*items);
  return true;
}

// The table at `section` (one of the settings sections), or a settings error
// naming it when it is missing or no table.
const ConfigNode& section_table(const Config& config, std::string_view section);

}  // namespace velmoran::modules::crafting::records

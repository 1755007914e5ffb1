#pragma once
// Readers that turn settings holding more than one number or text into typed
// records: lists of kind names, tables of names to numbers, weighted sets of
// entities, lists of item stacks, allowance settings.
//
// Each reader looks the key up, converts the value with the configuration's
// conversions and turns every name into a kind through that kind's own name
// parser, which the caller passes (parse_entity_type, parse_item_type,
// parse_tag_name; a parser returns something testable like std::optional or
// Expected with operator*). A missing key, a value of the wrong shape or a value
// that does not convert returns the configuration's error text; the first
// failure ends the reading and nothing of a partly read record is returned.
// A name that its parser does not know is an error too ("`key`: unknown name
// \"x\""), so the caller treats the whole setting as absent instead of
// silently losing one entry.
//
// Integers inside these records accept whole numbers, decimal texts of whole
// numbers, and fractional numbers rounded to the nearest whole number with
// halves away from zero (2.5 -> 3, -2.5 -> -3).
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/argconfig/config.h"
#include "utils/expected.h"

namespace velmoran {

// ---------------------------------------------------------------- name-level records

struct NamedCount {
  std::string name;
  std::int64_t count = 0;
};

struct NamedEntitySet {
  std::int64_t chance = 0;
  std::vector<NamedCount> entities;
};

struct NamedNumber {
  std::string name;
  float value = 0.0f;
};

// A list of tables { "chance": integer, "entities": [ { "entity": text, "count": integer } ] }.
Expected<std::vector<NamedEntitySet>> read_named_entity_sets(const Config& config, std::string_view key);

// A list of texts.
Expected<std::vector<std::string>> read_text_list(const Config& config, std::string_view key);

// A table of name to number; numbers as 32-bit floats.
Expected<std::vector<NamedNumber>> read_number_table(const Config& config, std::string_view key);

// The table node at `key`, or the configuration's error (missing, not a table).
Expected<const ConfigNode*> read_table_node(const Config& config, std::string_view key);

// A table already read (name to integer), in the table's own order. `where`
// names the table in error texts.
Expected<std::vector<NamedCount>> read_count_table(const ConfigNode& table, std::string_view where);

// The "allowance" field (signed 32-bit) of the table at `key`. A table without
// it gives "<table> is missing \"allowance\" field".
Expected<std::int32_t> read_allowance_field(const Config& config, std::string_view key);

// The error text for a name that its kind parser does not know.
std::string unknown_name_error(std::string_view where, std::string_view name);

// ---------------------------------------------------------------- typed records

template <class Parse>
using ParsedKind = std::remove_cvref_t<decltype(*std::declval<Parse&>()(std::string_view{}))>;

// One weighted set of entities; EntitySet is EntitySetOf<EntityType>.
template <class Kind>
struct EntitySetOf {
  std::int64_t chance = 0;  // its use is the caller's
  std::vector<std::pair<Kind, std::int64_t>> entities;
};

// read_deserializeable_entities: the sets in settings order, each entry's
// "entity" through `parse`.
template <class Parse>
Expected<std::vector<EntitySetOf<ParsedKind<Parse>>>> read_deserializeable_entities(const Config& config,
                                                                                   std::string_view key,
                                                                                   Parse parse) {
  using Kind = ParsedKind<Parse>;
  Expected<std::vector<NamedEntitySet>> named = read_named_entity_sets(config, key);
  if (!named) return fail(named.error());
  std::vector<EntitySetOf<Kind>> sets;
  sets.reserve(named->size());
  for (const NamedEntitySet& set : *named) {
    EntitySetOf<Kind> typed;
    typed.chance = set.chance;
    typed.entities.reserve(set.entities.size());
    for (const NamedCount& entry : set.entities) {
      auto kind = parse(entry.name);
      if (!kind) return fail(unknown_name_error(key, entry.name));
      typed.entities.emplace_back(*kind, entry.count);
    }
    sets.push_back(std::move(typed));
  }
  return sets;
}

// read_entity_type_list / read_item_type_list: a list of names through `parse`.
template <class Parse>
Expected<std::vector<ParsedKind<Parse>>> read_kind_list(const Config& config, std::string_view key, Parse parse) {
  Expected<std::vector<std::string>> names = read_text_list(config, key);
  if (!names) return fail(names.error());
  std::vector<ParsedKind<Parse>> kinds;
  kinds.reserve(names->size());
  for (const std::string& name : *names) {
    auto kind = parse(name);
    if (!kind) return fail(unknown_name_error(key, name));
    kinds.push_back(*kind);
  }
  return kinds;
}

// read_tag_map: a table of tag name to number.
template <class Parse>
Expected<std::unordered_map<ParsedKind<Parse>, float>> read_tag_map(const Config& config, std::string_view key,
                                                                    Parse parse) {
  Expected<std::vector<NamedNumber>> entries = read_number_table(config, key);
  if (!entries) return fail(entries.error());
  std::unordered_map<ParsedKind<Parse>, float> map;
  map.reserve(entries->size());
  for (const NamedNumber& entry : *entries) {
    auto tag = parse(entry.name);
    if (!tag) return fail(unknown_name_error(key, entry.name));
    map.insert_or_assign(*tag, entry.value);
  }
  return map;
}

// read_item_entry_list: every (item name, count) of a table already read, as
// item stacks. `make_stack(kind, count)` builds the stack (the items
// database's record, the count, a fresh identity) and returns something
// testable with operator*, empty when the database has no record of the kind.
template <class Parse, class MakeStack>
auto read_item_entry_list(const ConfigNode& table, std::string_view where, Parse parse, MakeStack make_stack)
    -> Expected<std::vector<std::remove_cvref_t<decltype(*make_stack(*parse(std::string_view{}), std::int64_t{}))>>> {
  using Stack = std::remove_cvref_t<decltype(*make_stack(*parse(std::string_view{}), std::int64_t{}))>;
  Expected<std::vector<NamedCount>> entries = read_count_table(table, where);
  if (!entries) return fail(entries.error());
  std::vector<Stack> stacks;
  stacks.reserve(entries->size());
  for (const NamedCount& entry : *entries) {
    auto kind = parse(entry.name);
    if (!kind) return fail(unknown_name_error(where, entry.name));
    auto stack = make_stack(*kind, entry.count);
    if (!stack) return fail(std::string("`") + std::string(where) + "`: no item record for \"" + entry.name + "\"");
    stacks.push_back(std::move(*stack));
  }
  return stacks;
}

// read_break_drop_setting: the table of item name to count at `key`.
template <class Parse, class MakeStack>
auto read_break_drop_setting(const Config& config, std::string_view key, Parse parse, MakeStack make_stack)
    -> decltype(read_item_entry_list(std::declval<const ConfigNode&>(), key, parse, make_stack)) {
  Expected<const ConfigNode*> table = read_table_node(config, key);
  if (!table) return fail(table.error());
  return read_item_entry_list(**table, key, std::move(parse), std::move(make_stack));
}

// AllowanceSetting is AllowanceSettingOf<the reward entries of read_allowance_list>.
template <class Rewards>
struct AllowanceSettingOf {
  std::int32_t allowance = 0;
  Rewards rewards;
};

// read_allowance_setting: "allowance" of the table at `key`, and the rewards
// that `read_rewards(config, "<key>.rewards")` reads (read_allowance_list);
// its error is returned unchanged.
template <class ReadRewards>
auto read_allowance_setting(const Config& config, std::string_view key, ReadRewards read_rewards)
    -> Expected<AllowanceSettingOf<std::remove_cvref_t<decltype(*read_rewards(config, std::string_view{}))>>> {
  using Rewards = std::remove_cvref_t<decltype(*read_rewards(config, std::string_view{}))>;
  Expected<std::int32_t> allowance = read_allowance_field(config, key);
  if (!allowance) return fail(allowance.error());
  const std::string rewards_key = std::string(key) + ".rewards";
  auto rewards = read_rewards(config, std::string_view(rewards_key));
  if (!rewards) return fail(rewards.error());
  return AllowanceSettingOf<Rewards>{*allowance, std::move(*rewards)};
}

}  // namespace velmoran

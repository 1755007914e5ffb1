#pragma once
// The JSON side of the configuration, for readers that walk whole tables
// (items, recipes, entity sections) and for the loader. Include only where
// needed: it brings in nlohmann/json.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/argconfig/config.h"

namespace velmoran {

// One value of the merged configuration tree and the source it came from.
struct ConfigNode {
  enum class Kind { nil, boolean, integer, floating, text, array, table };

  // The whole value at this key; for a table, the merged table as JSON.
  nlohmann::json value;
  // Where the value came from: a file path or "the environment". A table
  // names the last source that changed it.
  std::shared_ptr<const std::string> source;
  // Tables only: the entries by name, in ascending order.
  std::map<std::string, ConfigNode, std::less<>> entries;

  Kind kind() const;
  bool is_table() const { return kind() == Kind::table; }
  const std::string& origin() const;
  const ConfigNode* child(std::string_view name) const;
};

// "string \"abc\"", "integer 5", "map", ... as the type errors word them.
std::string describe_value(const ConfigNode& node);

// The configuration's conversions of one value, shared by the typed reads and
// the record readers: integers as they are, fractions rounded half away from
// zero, texts parsed as decimal numbers (one leading sign). Empty when the
// value does not convert.
std::optional<std::int64_t> json_to_int(const nlohmann::json& value);
std::optional<double> json_to_f64(const nlohmann::json& value);

// How many JSON values the tree under ROOT holds once its tables are filled
// (Config::Impl::finish): every node's value, each table's holding a copy of
// everything below it. Counts without copying and stops soon after LIMIT.
std::size_t built_value_count(const ConfigNode& root, std::size_t limit);

struct Config::Impl {
  ConfigNode root;
  // Unique over the process: a new tree and every change get a new number.
  std::uint64_t revision;
  // Set for a configuration built from overrides (config_overrides.h): its
  // values are texts as a script or a tool printed them, so typed reads also
  // take a fraction's text as a whole number and give numbers and booleans
  // as text. The server's own settings keep the plain conversions.
  bool printed_forms = false;

  Impl();
  // Merges one source: tables merge name by name, any other value replaces
  // what was at its key. Call finish() once after the last source.
  void merge(const nlohmann::json& source, const std::shared_ptr<const std::string>& origin);
  // Sets one dotted key (already lower-cased) to a text value.
  void set_text(std::string_view dotted_key, std::string value, const std::shared_ptr<const std::string>& origin);
  // Fills each table's `value` from its entries.
  void finish();
};

}  // namespace velmoran

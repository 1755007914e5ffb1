#pragma once
// The layered configuration: one tree of dotted keys built from the settings
// files, the built-in defaults, the --override files and the environment.
// Typed reads convert as the server's readers expect and return an error text
// that the caller turns into a fallback or a start-up failure.
//
// This header stays light: the JSON tree is hidden. Readers that walk whole
// tables (items, recipes, entity sections) include "core/argconfig/config_json.h".
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/expected.h"

namespace velmoran {

struct ConfigNode;  // a node of the merged tree (config_json.h)

class Config {
 public:
  Config();  // empty tree
  ~Config();
  Config(const Config&);
  Config& operator=(const Config&);
  Config(Config&&) noexcept;
  Config& operator=(Config&&) noexcept;

  // For tests and tools: a configuration made of one JSON text.
  static Expected<Config> from_json_text(std::string_view json, std::string_view origin = "test");

  bool contains(std::string_view key) const;

  Expected<std::string> get_string(std::string_view key) const;
  Expected<std::int64_t> get_int(std::string_view key) const;
  Expected<std::uint64_t> get_uint(std::string_view key) const;
  Expected<float> get_f32(std::string_view key) const;
  Expected<double> get_f64(std::string_view key) const;
  Expected<bool> get_bool(std::string_view key) const;
  // The names of a table's entries, in ascending order.
  Expected<std::vector<std::string>> get_table_keys(std::string_view key) const;
  Expected<std::size_t> get_array_size(std::string_view key) const;

  // Reads with a fallback: an absent or unconvertible key gives `fallback`, silently.
  std::string string_or(std::string_view key, std::string_view fallback) const;
  std::int64_t int_or(std::string_view key, std::int64_t fallback) const;
  float f32_or(std::string_view key, float fallback) const;
  double f64_or(std::string_view key, double fallback) const;
  bool bool_or(std::string_view key, bool fallback) const;

  // Identifies the tree's content: copies share it, any change (and any
  // other tree) has another. Lets readers keep what they built from it.
  std::uint64_t revision() const;

  // The node at a dotted key, or nullptr. See config_json.h.
  const ConfigNode* node(std::string_view key) const;
  const ConfigNode* root() const;

  // Used by the loader: merge a source tree into this one (later wins, tables merge by name).
  struct Impl;
  explicit Config(std::shared_ptr<Impl> impl);
  Impl& impl();
  const Impl& impl() const;

 private:
  std::shared_ptr<Impl> impl_;
};

// The names used by read_config_string / config_get_f32 elsewhere in the server.
inline Expected<std::string> read_config_string(const Config& c, std::string_view key) { return c.get_string(key); }
inline Expected<float> config_get_f32(const Config& c, std::string_view key) { return c.get_f32(key); }

}  // namespace velmoran

// libFuzzer target of the settings loader: the layered JSON configuration and
// the VELMORAN__A__B environment keys, then every typed read of what it built.
//
// The input's sections (see fuzz_input.h):
//   (first)           the first --override file, named without ".json"
//   @@ override       a second --override file, named with ".json"
//   @@ <settings>     world, server, entities, ...: that file of the
//                     configuration folder (--config-dir, given when any is)
//   @@ sacrifices     the settings folder's sacrifices.json
//   @@ env            environment lines NAME=VALUE
// The settings folder holds an empty table for each settings file.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config_json.h"
#include "core/argconfig/config_loader.h"
#include "fuzz_input.h"

namespace {

using velmoran::Config;
using velmoran::ConfigNode;
using velmoran::fuzz::broken;

constexpr std::array<std::string_view, 13> kSettingsNames = {
    "world", "server", "entities", "items", "craft", "shop", "effects",
    "exp", "build", "bundles", "roles", "unlocked", "slots"};

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};

velmoran::fuzz::ScratchFolder& scratch() {
  static velmoran::fuzz::ScratchFolder folder;
  return folder;
}

bool same_number(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Every typed read of one key, checked against the others.
void check_reads(const Config& config, const std::string& key) {
  const ConfigNode* node = config.node(key);
  if (node == nullptr || !config.contains(key)) broken("a key of the tree is not found");
  const auto text = config.get_string(key);
  if (bool(text) != (node->kind() == ConfigNode::Kind::text)) broken("get_string disagrees with the value's kind");
  const auto i = config.get_int(key);
  const auto u = config.get_uint(key);
  const auto f64 = config.get_f64(key);
  const auto f32 = config.get_f32(key);
  const auto b = config.get_bool(key);
  // A 32-bit read refuses only a finite number beyond the float range.
  if (f32 && !f64) broken("a 32-bit number that is no 64-bit number");
  if (f64 && !f32 && !(std::isfinite(*f64) && std::fabs(*f64) > std::numeric_limits<float>::max())) {
    broken("get_f32 refuses a number within the float range");
  }
  if (i && !f64) broken("an integer that is no number");
  if (i && *i != config.int_or(key, ~*i)) broken("int_or disagrees with get_int");
  if (f64 && !same_number(*f64, config.f64_or(key, 0.5))) broken("f64_or disagrees with get_f64");
  if (b && *b != config.bool_or(key, !*b)) broken("bool_or disagrees with get_bool");
  (void)u;
  (void)config.f32_or(key, 0.0f);
  (void)config.string_or(key, "");
  const auto keys = config.get_table_keys(key);
  if (bool(keys) != node->is_table()) broken("get_table_keys disagrees with the value's kind");
  if (keys && keys->size() != node->entries.size()) broken("get_table_keys misses entries");
  const auto size = config.get_array_size(key);
  if (bool(size) != (node->kind() == ConfigNode::Kind::array)) broken("get_array_size disagrees with the value's kind");
  if (!node->source) broken("a value without a source");
  (void)velmoran::describe_value(*node);
}

bool plain_name(const std::string& name) {
  return name.find('.') == std::string::npos &&
         std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Walks the tree (the keys a reader can name) and reads each key every way.
// `prefix` is nothing at the root (an empty name is a key of its own).
void walk(const Config& config, const ConfigNode& node, const std::optional<std::string>& prefix, int& budget) {
  for (const auto& [name, child] : node.entries) {
    if (--budget < 0) return;
    if (!plain_name(name)) continue;
    const std::string key = prefix ? *prefix + "." + name : name;
    check_reads(config, key);
    if (child.is_table()) walk(config, child, key, budget);
  }
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The key an environment name sets, or nothing when the name is not one of the server's.
std::optional<std::string> environment_key(std::string_view name) {
  constexpr std::string_view kPrefix = "velmoran__";
  if (name.size() <= kPrefix.size() || lower(name.substr(0, kPrefix.size())) != kPrefix) return std::nullopt;
  const std::string rest = lower(name.substr(kPrefix.size()));
  std::string key;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '_' && i + 1 < rest.size() && rest[i + 1] == '_') {
      key += '.';
      ++i;
    } else {
      key += rest[i];
    }
  }
  return key;
}

// An environment key that no other environment key extends holds the text
// of the last variable that sets it.
void check_environment(const Config& config, const velmoran::EnvironmentVariables& environment) {
  std::vector<std::pair<std::string, std::string>> keys;
  for (const auto& [name, value] : environment) {
    if (auto key = environment_key(name)) keys.emplace_back(std::move(*key), value);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string& key = keys[i].first;
    bool last = true;
    bool extended = false;
    for (std::size_t j = 0; j < keys.size(); ++j) {
      if (j > i && keys[j].first == key) last = false;
      if (keys[j].first.size() > key.size() && keys[j].first.starts_with(key) && keys[j].first[key.size()] == '.') {
        extended = true;
      }
    }
    if (!last || extended) continue;
    const auto text = config.get_string(key);
    if (!text || *text != keys[i].second) broken("an environment key does not read back as its text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  auto& folder = scratch();
  for (std::string_view name : kSettingsNames) {
    folder.put(std::filesystem::path("settings") / (std::string(name) + ".json"), "{}");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& folder = scratch();
  folder.begin_run();
  const auto sections =
      velmoran::fuzz::split_sections(std::string_view(reinterpret_cast<const char*>(data), size));

  std::vector<std::string> overrides;
  bool config_dir = false;
  velmoran::EnvironmentVariables environment;
  if (!sections.front().text.empty()) {
    folder.write("run/first.json", sections.front().text);
    overrides.push_back((folder.root() / "run" / "first").string());
  }
  for (std::size_t i = 1; i < sections.size(); ++i) {
    const auto& [name, text] = sections[i];
    if (name == "override") {
      const std::string file = "run/override" + std::to_string(i) + ".json";
      folder.write(file, text);
      overrides.push_back((folder.root() / file).string());
    } else if (name == "sacrifices") {
      folder.write("settings/sacrifices.json", text);
    } else if (name == "env") {
      auto lines = velmoran::fuzz::name_value_lines(text);
      environment.insert(environment.end(), lines.begin(), lines.end());
    } else if (std::find(kSettingsNames.begin(), kSettingsNames.end(), name) != kSettingsNames.end()) {
      folder.write(std::filesystem::path("run/config") / (std::string(name) + ".json"), text);
      config_dir = true;
    }
  }
  folder.end_run();

  const auto config = velmoran::load_configuration_from(
      folder.root() / "settings", overrides,
      config_dir ? std::optional<std::string>((folder.root() / "run" / "config").string()) : std::nullopt, environment);
  if (!config) return 0;
  int budget = 200;  // keys read per input: enough for what the mutations build, cheap enough to run fast
  walk(*config, *config->root(), std::nullopt, budget);
  check_environment(*config, environment);
  NullBuffer buffer;
  std::ostream out(&buffer);
  velmoran::print_settings(*config, out);
  return 0;
}

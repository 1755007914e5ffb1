#include "core/argconfig/config_overrides.h"

#include <cctype>
#include <charconv>
#include <utility>
#include <variant>
#include <vector>

#include "core/argconfig/config_json.h"

namespace velmoran {
namespace config_overrides {

// One name of a path with the list subscripts that follow it.
struct PathStep {
  std::string name;
  std::vector<std::size_t> indices;
};
using Path = std::vector<PathStep>;

bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

// name ("[" digits "]")* ("." name ("[" digits "]")*)*, lower-cased.
std::optional<Path> parse_path(std::string_view text) {
  Path path;
  std::size_t at = 0;
  for (;;) {
    PathStep step;
    while (at < text.size() && is_name_char(text[at])) {
      step.name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
      ++at;
    }
    if (step.name.empty()) return std::nullopt;
    while (at < text.size() && text[at] == '[') {
      const std::size_t digits = ++at;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) ++at;
      std::size_t index = 0;
      const auto [end, ec] = std::from_chars(text.data() + digits, text.data() + at, index);
      if (at == digits || ec != std::errc() || end != text.data() + at) return std::nullopt;
      if (at >= text.size() || text[at] != ']') return std::nullopt;
      ++at;
      step.indices.push_back(index);
    }
    path.push_back(std::move(step));
    if (at == text.size()) return path;
    if (text[at] != '.') return std::nullopt;
    ++at;
  }
}

std::string path_error(std::string_view text) {
  return "\"" + std::string(text) + "\" is not a configuration path";
}

using OverrideValue = std::variant<std::string, const ConfigNode*>;

nlohmann::json json_of(const OverrideValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  const ConfigNode* table = std::get<const ConfigNode*>(value);
  return table != nullptr && table->is_table() ? table->value : nlohmann::json::object();
}

void make_table(ConfigNode& node) {
  if (node.is_table()) return;
  node.entries.clear();
  node.value = nlohmann::json::object();
}

// The element INDEX of the list TARGET (made a list when it holds anything
// else), filled with nulls up to it; null past the length limit.
nlohmann::json* list_element(nlohmann::json& target, std::size_t index) {
  if (index >= kMaxOverrideListLength) return nullptr;
  if (!target.is_array()) target = nlohmann::json::array();
  while (target.size() <= index) target.push_back(nullptr);
  return &target[index];
}

// Below a list the tree holds plain values: the rest of the path is walked
// in the list's value.
std::optional<std::string> set_in_json(nlohmann::json* target, const Path& path, std::size_t from,
                                       const std::vector<std::size_t>& indices, const OverrideValue& value) {
  auto descend = [&](const std::vector<std::size_t>& subscripts) -> bool {
    for (const std::size_t index : subscripts) {
      target = list_element(*target, index);
      if (target == nullptr) return false;
    }
    return true;
  };
  if (!descend(indices)) return "a list longer than " + std::to_string(kMaxOverrideListLength) + " elements";
  for (std::size_t i = from; i < path.size(); ++i) {
    if (!target->is_object()) *target = nlohmann::json::object();
    target = &(*target)[path[i].name];
    if (!descend(path[i].indices)) {
      return "a list longer than " + std::to_string(kMaxOverrideListLength) + " elements";
    }
  }
  *target = json_of(value);
  return std::nullopt;
}

// Sets PATH in the tree; the reason it could not, or nothing.
std::optional<std::string> apply(ConfigNode& root, const Path& path, const OverrideValue& value,
                                 const std::shared_ptr<const std::string>& origin) {
  ConfigNode* node = &root;
  for (std::size_t i = 0; i < path.size(); ++i) {
    make_table(*node);
    node->source = origin;
    ConfigNode& child = node->entries[path[i].name];
    if (!path[i].indices.empty()) {
      if (child.kind() != ConfigNode::Kind::array) {
        child.entries.clear();
        child.value = nlohmann::json::array();
      }
      child.source = origin;
      return set_in_json(&child.value, path, i + 1, path[i].indices, value);
    }
    node = &child;
  }
  if (const auto* text = std::get_if<std::string>(&value)) {
    node->entries.clear();
    node->value = *text;
    node->source = origin;
    return std::nullopt;
  }
  const ConfigNode* table = std::get<const ConfigNode*>(value);
  if (table != nullptr && table->is_table()) {
    *node = *table;
  } else {
    node->entries.clear();
    node->value = nlohmann::json::object();
    node->source = origin;
  }
  return std::nullopt;
}

}  // namespace config_overrides

ConfigOverrides::ConfigOverrides(std::string origin)
    : origin_(std::make_shared<const std::string>(std::move(origin))), tree_(std::make_shared<Config::Impl>()) {
  tree_->printed_forms = true;
}
ConfigOverrides::~ConfigOverrides() = default;
ConfigOverrides::ConfigOverrides(ConfigOverrides&&) noexcept = default;
ConfigOverrides& ConfigOverrides::operator=(ConfigOverrides&&) noexcept = default;

namespace config_overrides {
Expected<bool> set_override(Config::Impl& tree, std::optional<std::string>& error, std::string_view text,
                            const OverrideValue& value, const std::shared_ptr<const std::string>& origin) {
  const auto path = parse_path(text);
  if (!path) return fail(path_error(text));
  if (auto refused = apply(tree.root, *path, value, origin); refused && !error) {
    error = "the override \"" + std::string(text) + "\" needs " + *refused;
  }
  return true;
}
}  // namespace config_overrides

Expected<bool> ConfigOverrides::set_text(std::string_view path, std::string text) {
  return config_overrides::set_override(*tree_, error_, path, config_overrides::OverrideValue(std::move(text)), origin_);
}

Expected<bool> ConfigOverrides::set_table(std::string_view path, const ConfigNode* table) {
  return config_overrides::set_override(*tree_, error_, path, config_overrides::OverrideValue(table), origin_);
}

Expected<Config> ConfigOverrides::build() const {
  if (error_) return fail(*error_);
  auto impl = std::make_shared<Config::Impl>(*tree_);
  impl->finish();
  return Config(std::move(impl));
}

}  // namespace velmoran

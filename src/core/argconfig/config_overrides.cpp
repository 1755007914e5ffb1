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

// name ("[" digits "]")* ("." name ("[" digits "]")*)*, lower-cased; at most
// kMaxOverridePathSegments names and subscripts together.
std::optional<Path> parse_path(std::string_view text) {
  if (text.size() > kMaxOverridePathBytes) return std::nullopt;
  Path path;
  std::size_t segments = 0;
  std::size_t at = 0;
  for (;;) {
    PathStep step;
    while (at < text.size() && is_name_char(text[at])) {
      step.name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
      ++at;
    }
    if (step.name.empty() || ++segments > kMaxOverridePathSegments) return std::nullopt;
    while (at < text.size() && text[at] == '[') {
      if (++segments > kMaxOverridePathSegments) return std::nullopt;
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
  if (text.size() > kMaxOverridePathBytes) {
    return "a path of " + std::to_string(text.size()) + " bytes is not a configuration path: at most " +
           std::to_string(kMaxOverridePathBytes);
  }
  return "\"" + std::string(text) + "\" is not a configuration path";
}

// What an override may still add to the tree: every table, list element and
// value made counts one, so that many overrides cannot make an unbounded tree.
struct Room {
  std::size_t left = 0;
  bool take(std::size_t n = 1) {
    if (n > left) return false;
    left -= n;
    return true;
  }
};

std::string too_many_values() {
  return "more than " + std::to_string(kMaxOverrideValues) + " values in all";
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

std::string too_long_list() { return "a list longer than " + std::to_string(kMaxOverrideListLength) + " elements"; }

// The element INDEX of the list TARGET (made a list when it holds anything
// else), filled with nulls up to it; the reason it could not be made, or nothing.
std::optional<std::string> list_element(nlohmann::json*& target, std::size_t index, Room& room) {
  if (index >= kMaxOverrideListLength) return too_long_list();
  if (!target->is_array()) *target = nlohmann::json::array();
  if (target->size() <= index && !room.take(index + 1 - target->size())) return too_many_values();
  while (target->size() <= index) target->push_back(nullptr);
  target = &(*target)[index];
  return std::nullopt;
}

// Below a list the tree holds plain values: the rest of the path is walked
// in the list's value.
std::optional<std::string> set_in_json(nlohmann::json* target, const Path& path, std::size_t from,
                                       const std::vector<std::size_t>& indices, const OverrideValue& value,
                                       Room& room) {
  auto descend = [&](const std::vector<std::size_t>& subscripts) -> std::optional<std::string> {
    for (const std::size_t index : subscripts) {
      if (auto refused = list_element(target, index, room)) return refused;
    }
    return std::nullopt;
  };
  if (auto refused = descend(indices)) return refused;
  for (std::size_t i = from; i < path.size(); ++i) {
    if (!target->is_object()) *target = nlohmann::json::object();
    if (!target->contains(path[i].name) && !room.take()) return too_many_values();
    target = &(*target)[path[i].name];
    if (auto refused = descend(path[i].indices)) return refused;
  }
  *target = json_of(value);
  return std::nullopt;
}

// Sets PATH in the tree; the reason it could not, or nothing.
std::optional<std::string> apply(ConfigNode& root, const Path& path, const OverrideValue& value,
                                 const std::shared_ptr<const std::string>& origin, Room& room) {
  ConfigNode* node = &root;
  for (std::size_t i = 0; i < path.size(); ++i) {
    make_table(*node);
    node->source = origin;
    if (!node->entries.contains(path[i].name) && !room.take()) return too_many_values();
    ConfigNode& child = node->entries[path[i].name];
    if (!path[i].indices.empty()) {
      if (child.kind() != ConfigNode::Kind::array) {
        child.entries.clear();
        child.value = nlohmann::json::array();
      }
      child.source = origin;
      return set_in_json(&child.value, path, i + 1, path[i].indices, value, room);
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
    : origin_(std::make_shared<const std::string>(std::move(origin))),
      tree_(std::make_shared<Config::Impl>()),
      room_(kMaxOverrideValues) {
  tree_->printed_forms = true;
}
ConfigOverrides::~ConfigOverrides() = default;
ConfigOverrides::ConfigOverrides(ConfigOverrides&&) noexcept = default;
ConfigOverrides& ConfigOverrides::operator=(ConfigOverrides&&) noexcept = default;

namespace config_overrides {
// Once an override could not be applied the build fails: later ones are
// parsed but change nothing, so a failed build costs no more memory.
Expected<bool> set_override(Config::Impl& tree, std::optional<std::string>& error, std::size_t& room_left,
                            std::string_view text, const OverrideValue& value,
                            const std::shared_ptr<const std::string>& origin) {
  const auto path = parse_path(text);
  if (!path) return fail(path_error(text));
  if (error) return true;
  Room room{room_left};
  const auto refused = apply(tree.root, *path, value, origin, room);
  room_left = room.left;
  if (refused) error = "the override \"" + std::string(text) + "\" needs " + *refused;
  return true;
}
}  // namespace config_overrides

Expected<bool> ConfigOverrides::set_text(std::string_view path, std::string text) {
  return config_overrides::set_override(*tree_, error_, room_, path, config_overrides::OverrideValue(std::move(text)),
                                        origin_);
}

Expected<bool> ConfigOverrides::set_table(std::string_view path, const ConfigNode* table) {
  return config_overrides::set_override(*tree_, error_, room_, path, config_overrides::OverrideValue(table), origin_);
}

Expected<Config> ConfigOverrides::build() const {
  if (error_) return fail(*error_);
  // Each table's value holds a copy of everything below it: a deep tree
  // holds far more than its overrides made. The count comes first, so that a
  // tree past the bound is refused before anything is copied.
  if (built_value_count(tree_->root, kMaxOverrideValues) > kMaxOverrideValues) {
    return fail("the overrides would build a configuration of " + config_overrides::too_many_values());
  }
  auto impl = std::make_shared<Config::Impl>(*tree_);
  impl->finish();
  return Config(std::move(impl));
}

}  // namespace velmoran

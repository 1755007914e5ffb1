#include "modules/actions/entries.h"

#include <utility>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::actions {
namespace {

std::shared_ptr<const ConfigNode> args_at(const Config& config, std::string_view key) {
  const ConfigNode* node = config.node(settings::settings_key(key, ".args"));
  if (node == nullptr || node->kind() == ConfigNode::Kind::nil) return nullptr;
  return std::make_shared<const ConfigNode>(*node);
}

// The action's name; none when the key is missing, an error when it is no text.
Expected<std::optional<std::string>> action_name(const Config& config, std::string_view key) {
  const std::string name_key = settings::settings_key(key, ".action");
  const ConfigNode* node = config.node(name_key);
  if (node == nullptr || node->kind() == ConfigNode::Kind::nil) return std::optional<std::string>{};
  if (node->kind() != ConfigNode::Kind::text) return fail(name_key + ": not a text");
  return std::optional(node->value.get<std::string>());
}

}  // namespace

Expected<std::optional<ActionEntry>> read_action_entries(const Config& config, std::string_view key) {
  auto name = action_name(config, key);
  if (!name) return fail(name.error());
  if (!*name) return std::optional<ActionEntry>{};
  return std::optional(ActionEntry{std::move(**name), args_at(config, key)});
}

Expected<std::optional<FreeFormChanceAction>> read_chance_action_config(const Config& config, std::string_view key) {
  auto name = action_name(config, key);
  if (!name) return fail(name.error());
  if (!*name) return std::optional<FreeFormChanceAction>{};
  float chance = 0.0f;
  const std::string chance_key = settings::settings_key(key, ".chance");
  if (const ConfigNode* node = config.node(chance_key); node != nullptr && node->kind() != ConfigNode::Kind::nil) {
    const auto value = json_to_f64(node->value);
    if (!value) return fail(chance_key + ": not a number");
    chance = static_cast<float>(*value);
  }
  return std::optional(FreeFormChanceAction{chance, std::move(**name), args_at(config, key)});
}

}  // namespace velmoran::modules::actions

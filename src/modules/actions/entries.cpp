#include "modules/actions/entries.h"

#include <utility>

#include "core/argconfig/config_json.h"
#include "core/argconfig/record_reader.h"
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
  std::string name = node->value.get<std::string>();
  if (name.empty()) return std::optional<std::string>{};
  return std::optional(std::move(name));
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

Expected<std::optional<FreeFormChanceAction>> read_free_form_chance_action(const ConfigNode& value) {
  if (value.kind() == ConfigNode::Kind::nil) return std::optional<FreeFormChanceAction>{};
  auto fields = records::record_fields<3>(value.value, "FreeFormChanceAction", {"chance", "action", "args"},
                                          {true, true, true});
  if (!fields) return fail(fields.error());
  const auto& [chance, name, args] = *fields;
  auto chance_value = records::read_f32(*chance);
  if (!chance_value) return fail(chance_value.error());
  auto text = records::read_text(*name);
  if (!text) return fail(text.error());
  FreeFormChanceAction action{.chance = *chance_value, .action = std::move(*text), .args = nullptr};
  if (!args->is_null()) action.args = std::make_shared<const ConfigNode>(records::node_of(*args, value.source));
  return std::optional(std::move(action));
}

}  // namespace velmoran::modules::actions

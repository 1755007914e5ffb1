#pragma once
// Readers of the native-action entries that entity settings name: a plain
// call {action, args} and a call made with a chance {action, args, chance}.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/actions/components.h"
#include "utils/expected.h"

namespace velmoran::modules::actions {

// One call of a native action with its arguments (null: nil).
struct ActionEntry {
  std::string action;
  std::shared_ptr<const ConfigNode> args;
};

// "<key>.action" (text) and "<key>.args" (any value, nil when missing). No
// action name, a nil one or an empty text gives none; an action that is not
// text fails.
Expected<std::optional<ActionEntry>> read_action_entries(const Config& config, std::string_view key);

// "<key>.action", "<key>.args" and "<key>.chance" (a number; absent reads as
// 0, so the action never fires). No action name (or an empty one) gives none;
// an action that is not text or a chance that is not a number fails the whole
// entry.
Expected<std::optional<FreeFormChanceAction>> read_chance_action_config(const Config& config, std::string_view key);

// A chance action written as one value: nil gives none; otherwise a table
// with all of "chance" (a number), "action" (text) and "args" (any value;
// nil is the empty value), other keys ignored, or an array of the three in
// that order. A missing field fails, naming it.
Expected<std::optional<FreeFormChanceAction>> read_free_form_chance_action(const ConfigNode& value);

}  // namespace velmoran::modules::actions

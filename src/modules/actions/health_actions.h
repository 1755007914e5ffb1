#pragma once
// The native actions that change health: "heal" (and, as they are built,
// "damage" and "heal_and_remove_buffs").
#include <optional>
#include <string>

#include "core/argconfig/record_reader.h"
#include "modules/actions/context.h"
#include "modules/actions/handler.h"

namespace velmoran::modules::actions {

// {heal} from a table (other keys ignored) or an array whose first element is
// heal (further elements ignored); heal missing reads as 0.
struct ActionHealArgs {
  float heal = 0.0f;
};
Expected<ActionHealArgs> read_action_heal_args(const records::Json& value);

// True when the invoker can be healed: alive, with health above 0 that is at
// least 0.1 away from its maximum (above or below).
bool can_heal(const NativeActionContext& context, ecs::Entity invoker);
// Health + amount, capped at the maximum; flags the health as changed.
void apply_heal(health::HealthComponent& health, float amount);

// "heal": restores the invoker's health by `heal`, up to its maximum.
struct HealAction {
  using Args = ActionHealArgs;
  static constexpr TargetSupport targets{.self = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_heal_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&, const Args&) {
    return can_heal(context, invoker);
  }
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&,
                                     const Args& args);
};

}  // namespace velmoran::modules::actions

#pragma once
// The native actions that change health: "damage" puts hits on the tick's
// damage list (so every damage filter applies to them), "heal" and
// "heal_and_remove_buffs" write the invoker's health directly.
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/record_reader.h"
#include "modules/actions/context.h"
#include "modules/actions/handler.h"

namespace velmoran::modules::actions {

// {damage, power} from a table (other keys ignored) or an array in that
// order; missing fields read as 0.
struct ActionDamageArgs {
  float damage = 0.0f;
  float power = 0.0f;
};
Expected<ActionDamageArgs> read_action_damage_args(const records::Json& value);

// {heal} from a table (other keys ignored) or an array whose first element is
// heal (further elements ignored); heal missing reads as 0.
struct ActionHealArgs {
  float heal = 0.0f;
};
Expected<ActionHealArgs> read_action_heal_args(const records::Json& value);

// The same record under its own name.
struct ActionHealAndRemoveBuffsArgs {
  float heal = 0.0f;
};
Expected<ActionHealAndRemoveBuffsArgs> read_action_heal_and_remove_buffs_args(const records::Json& value);

// The buff kinds "heal_and_remove_buffs" ends: fire, slowdown, drunk, bleed,
// radiation, hot, cold and strongslowdown.
bool is_harmful_buff(buff::BuffKind kind);

// True when the invoker can be healed: alive, with health above 0 that is at
// least 0.1 away from its maximum (above or below).
bool can_heal(const NativeActionContext& context, ecs::Entity invoker);
// Health + amount, capped at the maximum; flags the health as changed.
void apply_heal(health::HealthComponent& health, float amount);

// "damage": one hit from the invoker on each listed entity that is alive
// with health above 0, in list order (an entity listed twice is hit twice).
struct DamageAction {
  using Args = ActionDamageArgs;
  static constexpr TargetSupport targets{.entities = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_damage_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation, const Args&);
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&,
                                     const Args& args);

  std::vector<ecs::Entity> selected;
};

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

// "heal_and_remove_buffs": heals as "heal" does an invoker that also has
// buffs, and runs its harmful buffs out (remaining time 0: the buff step
// removes them on its next pass).
struct HealAndRemoveBuffsAction {
  using Args = ActionHealAndRemoveBuffsArgs;
  static constexpr TargetSupport targets{.self = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_heal_and_remove_buffs_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&, const Args&);
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&,
                                     const Args& args);
};

}  // namespace velmoran::modules::actions

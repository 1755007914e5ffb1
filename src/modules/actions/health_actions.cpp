#include "modules/actions/health_actions.h"

#include <cmath>

namespace velmoran::modules::actions {

Expected<ActionHealArgs> read_action_heal_args(const records::Json& value) {
  auto fields = records::record_fields<1>(value, "ActionHealArgs", {"heal"}, {false},
                                          records::ArrayForm::leading_fields);
  if (!fields) return fail(fields.error());
  ActionHealArgs args;
  if (const records::Json* heal = (*fields)[0]) {
    auto read = records::read_f32(*heal);
    if (!read) return fail(read.error());
    args.heal = *read;
  }
  return args;
}

bool can_heal(const NativeActionContext& context, ecs::Entity invoker) {
  if (context.healths == nullptr || !context.entities.is_alive(invoker)) return false;
  const health::HealthComponent* health = context.healths->get(invoker);
  if (health == nullptr || !(health->health.value > 0.0f)) return false;
  return std::fabs(health->health.value - health->max_health.value) >= 0.1f;
}

void apply_heal(health::HealthComponent& health, float amount) {
  float healed = health.health.value + amount;
  if (healed > health.max_health.value) healed = health.max_health.value;
  health.health.set(healed);
}

std::optional<std::string> HealAction::perform(NativeActionContext& context, ecs::Entity invoker,
                                               const ActionInvocation&, const Args& args) {
  if (health::HealthComponent* health = context.healths->get_mut(invoker)) apply_heal(*health, args.heal);
  return std::nullopt;
}

}  // namespace velmoran::modules::actions

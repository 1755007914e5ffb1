#include "modules/actions/state_actions.h"

#include <fmt/format.h>

#include <cmath>
#include <variant>

namespace velmoran::modules::actions {

Expected<ActionTimeArgs> read_action_time_args(const records::Json& value) {
  auto fields = records::record_fields<1>(value, "ActionTimeArgs", {"time"}, {true},
                                          records::ArrayForm::leading_fields);
  if (!fields) return fail(fields.error());
  auto hour = records::read_number(*(*fields)[0]);
  if (!hour) return fail(hour.error());
  if (!std::isfinite(static_cast<float>(*hour))) {
    return fail(fmt::format("invalid value: hour {}, expected a finite hour of the day", *hour));
  }
  return ActionTimeArgs{*hour};
}

Expected<ActionCoolArgs> read_action_cool_args(const records::Json& value) {
  auto fields = records::record_fields<0>(value, "ActionCoolArgs", {}, {}, records::ArrayForm::leading_fields);
  if (!fields) return fail(fields.error());
  return ActionCoolArgs{};
}

Expected<ActionInvisibleArgs> read_action_invisible_args(const records::Json& value) {
  auto fields = records::record_fields<2>(value, "ActionInvisibleArgs", {"timeout", "damage"}, {false, false},
                                          records::ArrayForm::leading_fields);
  if (!fields) return fail(fields.error());
  ActionInvisibleArgs args;
  float* const into[] = {&args.timeout, &args.damage};
  for (std::size_t i = 0; i < 2; ++i) {
    if (const records::Json* field = (*fields)[i]) {
      auto read = records::read_f32(*field);
      if (!read) return fail(read.error());
      *into[i] = *read;
    }
  }
  return args;
}

std::optional<std::string> TimeAction::perform(NativeActionContext& context, ecs::Entity, const ActionInvocation&,
                                               const Args& args) {
  context.day_time->hour = static_cast<float>(args.time);
  return std::nullopt;
}

bool CoolAction::prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&, const Args&) {
  return context.temperatures != nullptr && context.entities.is_alive(invoker) &&
         context.temperatures->get(invoker) != nullptr;
}

std::optional<std::string> CoolAction::perform(NativeActionContext& context, ecs::Entity invoker,
                                               const ActionInvocation&, const Args&) {
  if (environment::TemperatureComponent* temperature = context.temperatures->get_mut(invoker)) {
    temperature->temperature.set(temperature->temperature.value + kCooling);
  }
  return std::nullopt;
}

bool InvisibleAction::prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
                              const Args&) {
  if (context.invisibility_uses == nullptr) return false;
  targets_found.clear();
  if (std::holds_alternative<ActionTargetPosition>(invocation.target)) return false;
  if (const auto* listed = std::get_if<ActionTargetEntities>(&invocation.target)) {
    targets_found.assign(listed->entities.begin(), listed->entities.end());
  } else {
    targets_found.push_back(invoker);
  }
  return true;
}

std::optional<std::string> InvisibleAction::perform(NativeActionContext& context, ecs::Entity,
                                                    const ActionInvocation&, const Args& args) {
  for (const ecs::Entity target : targets_found) {
    context.invisibility_uses->write(invisiblepotion::InvisiblePotionUseEvent{target, args.timeout, args.damage});
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::actions

#include "modules/actions/handler.h"

#include <fmt/format.h>

#include "core/argconfig/config_json.h"

namespace velmoran::modules::actions {

std::string_view target_kind_name(TargetKind kind) {
  switch (kind) {
    case TargetKind::This: return "This";
    case TargetKind::Position: return "Position";
    case TargetKind::Entities: return "Entities";
  }
  return "?";
}

std::string args_debug(const std::shared_ptr<const ConfigNode>& args) {
  if (args == nullptr || args->value.is_null()) return "nil";
  return args->value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string invocation_debug(const ActionInvocation& invocation) {
  std::string target;
  if (const auto* at = std::get_if<ActionTargetPosition>(&invocation.target)) {
    target = fmt::format("Position {{ point: ({}, {}) }}", at->point.x, at->point.y);
  } else if (const auto* list = std::get_if<ActionTargetEntities>(&invocation.target)) {
    target = "Entities { entities: [";
    for (std::size_t i = 0; i < list->entities.size(); ++i) {
      if (i > 0) target += ", ";
      target += ecs::debug_string(list->entities[i]);
    }
    target += "] }";
  } else {
    target = "This";
  }
  return fmt::format("ActionInvocation {{ args: {}, target: {}, active_item: {}, dry_run: {}, energy: {} }}",
                     args_debug(invocation.args), target, invocation.active_item, invocation.dry_run,
                     invocation.energy);
}

}  // namespace velmoran::modules::actions

#pragma once
// "set_skin": gives each target a skin drawn from a list.
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/record_reader.h"
#include "modules/actions/context.h"
#include "modules/actions/handler.h"
#include "modules/appearance/components.h"

namespace velmoran::modules::actions {

// {ty}: a table by name or an array of one element; `ty` is required, a list
// of skin names (letter case ignored), possibly empty.
struct ActionSetSkinArgs {
  std::vector<appearance::SkinKind> ty;
};
Expected<ActionSetSkinArgs> read_action_set_skin_args(const records::Json& value);

// "set_skin": the targets are the invoker (This) or the listed entities as
// they are (Entities; an empty list is nothing to act on); a Position is
// nothing to act on. Every target that is alive and has an appearance gets a
// skin drawn uniformly from `ty`, one draw per target, flagged for
// replication; with an empty `ty` nobody changes (the item is still used).
struct SetSkinAction {
  using Args = ActionSetSkinArgs;
  static constexpr TargetSupport targets{.self = true, .position = true, .entities = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_set_skin_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation, const Args&);
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity invoker,
                                     const ActionInvocation& invocation, const Args& args);
};

}  // namespace velmoran::modules::actions

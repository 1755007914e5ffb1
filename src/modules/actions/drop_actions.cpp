#include "modules/actions/drop_actions.h"

#include <utility>

#include "modules/actions/area.h"
#include "modules/drop/components.h"
#include "modules/inventory/item_stack.h"
#include "modules/transform/components.h"
#include "utils/log.h"
#include "utils/random.h"

namespace velmoran::modules::actions {

using records::Json;

Expected<ActionDropSetArgs> read_action_drop_set_args(const Json& value) {
  auto fields = records::record_fields<2>(value, "ActionDropSetArgs", {"ty", "count"}, {true, true});
  if (!fields) return fail(fields.error());
  const auto& [ty, count] = *fields;
  ActionDropSetArgs args;
  auto name = records::read_text(*ty);
  if (!name) return fail(name.error());
  auto kind = inventory::parse_item_type(*name);
  if (!kind) return fail(records::unknown_variant(*name, {}));
  args.ty = *kind;
  auto number = records::read_count(*count);
  if (!number) return fail(number.error());
  if (*number > kMaxDropCount) {
    return fail("invalid value: integer `" + std::to_string(*number) + "`, expected a count of at most " +
                std::to_string(kMaxDropCount));
  }
  args.count = *number;
  return args;
}

bool DropAction::prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
                         const Args& args) {
  positions.clear();
  if (context.drop_events == nullptr) return false;
  const inventory::ItemsDatabase& database = items != nullptr ? *items : inventory::items_database();
  if (inventory::find_item_info(database, args.ty) == nullptr) {
    if (!unrecorded_logged.test(args.ty)) {
      unrecorded_logged.set(args.ty);
      VLOG_ERROR(kActionsLogTarget, "[NativeAction] action: drop, err: the items database has no record for {}",
                 inventory::item_type_display_name(args.ty));
    }
    return false;
  }
  target_positions(context, invoker, invocation, positions);
  return !positions.empty();
}

std::optional<std::string> DropAction::perform(NativeActionContext& context, ecs::Entity, const ActionInvocation&,
                                               const Args& args) {
  const inventory::ItemsDatabase& database = items != nullptr ? *items : inventory::items_database();
  auto record = inventory::find_item_record_in(database, args.ty);
  if (!record) return "the items database has no record for " + inventory::item_type_name_string(args.ty);
  const std::size_t chosen = positions.size() == 1 ? 0 : random::uniform_below(positions.size());
  const Vec2 at = positions[chosen];
  // No source entity: the drop comes from the action, not from anyone's hands.
  context.drop_events->write(
      drop::DropEvent{inventory::make_item_stack(std::move(*record), args.count), ecs::Entity{}, {at.x, at.y}, {}});
  return std::nullopt;
}

}  // namespace velmoran::modules::actions

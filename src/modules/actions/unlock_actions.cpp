#include "modules/actions/unlock_actions.h"

#include <utility>

#include "modules/authentication/unlocked_config.h"
#include "modules/inventory/item_stack.h"
#include "utils/log.h"

namespace velmoran::modules::actions {

using records::Json;

Expected<ActionUnlockArgs> read_action_unlock_args(const Json& value) {
  auto fields = records::record_fields<1>(value, "ActionUnlockArgs", {"unlockable"}, {true});
  if (!fields) return fail(fields.error());
  auto unlockable = authentication::read_unlockable_value(*(*fields)[0]);
  if (!unlockable) return fail(unlockable.error());
  return ActionUnlockArgs{std::move(*unlockable)};
}

bool UnlockAction::prepare(NativeActionContext& context, ecs::Entity, const ActionInvocation&, const Args& args) {
  if (context.unlock_events == nullptr) return false;
  const auto* item = std::get_if<authentication::unlockable::Item>(&args.unlockable);
  if (item == nullptr) return true;
  // An item the database cannot make is no unlock to pay for: refused before
  // the active item is used, as "drop" refuses it.
  const inventory::ItemsDatabase& database = items != nullptr ? *items : inventory::items_database();
  if (inventory::find_item_info(database, item->kind) != nullptr) return true;
  if (!unrecorded_logged.test(item->kind)) {
    unrecorded_logged.set(item->kind);
    VLOG_ERROR(kActionsLogTarget, "[NativeAction] action: unlock, err: the items database has no record for {}",
               inventory::item_type_display_name(item->kind));
  }
  return false;
}

std::optional<std::string> UnlockAction::perform(NativeActionContext& context, ecs::Entity invoker,
                                                 const ActionInvocation&, const Args& args) {
  context.unlock_events->write(authentication::UnlockEvent{args.unlockable, invoker, true, true});
  const auto* item = std::get_if<authentication::unlockable::Item>(&args.unlockable);
  if (item == nullptr || context.inventory_adds == nullptr) return std::nullopt;
  const inventory::ItemsDatabase& database = items != nullptr ? *items : inventory::items_database();
  auto record = inventory::find_item_record_in(database, item->kind);
  if (!record) return "the items database has no record for " + inventory::item_type_name_string(item->kind);

  // The user counts as known while the invoker is alive, signed in and cached.
  const std::string* user = nullptr;
  if (context.entities.is_alive(invoker) && context.links != nullptr && context.auth_cache != nullptr) {
    if (const auto* link = context.links->get(invoker); link != nullptr && context.auth_cache->users.contains(link->user_id)) {
      user = &link->user_id;
    }
  }
  const bool personal = record->personal;
  inventory::ItemStack stack = inventory::make_item_stack(std::move(*record), 1);
  if (user != nullptr) {
    if (personal) stack.lock_hash = inventory::owner_tag(*user);
    stack.source = *user;
  }
  context.inventory_adds->write(inventory::InventoryAddEvent{std::move(stack), "unlock", invoker, true});
  return std::nullopt;
}

}  // namespace velmoran::modules::actions

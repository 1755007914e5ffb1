#pragma once
// "unlock": unlocks an item, building, skin or item skin for the invoking
// player, and hands over one item when an item is unlocked.
#include <bitset>
#include <optional>
#include <string>

#include "core/argconfig/record_reader.h"
#include "modules/actions/context.h"
#include "modules/actions/handler.h"
#include "modules/authentication/unlocks.h"
#include "modules/inventory/item_kinds.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::actions {

// {unlockable}: a table by name or an array of one element; `unlockable` is
// required, in the settings form of an Unlockable ({"ty": "Item", "content":
// "sword"}, [variant, payload], ...).
struct ActionUnlockArgs {
  authentication::Unlockable unlockable;
};
Expected<ActionUnlockArgs> read_action_unlock_args(const records::Json& value);

// "unlock": only This (the invoker). Writes an UnlockEvent for the invoker
// with the notify and store flags set; for an Item also an InventoryAddEvent
// of one item ("unlock", what does not fit falls to the ground), carrying the
// user id as its source and, for a personal kind, the user's owner tag, when
// the invoker is alive, signed in and its user is cached. An unknown user
// does not stop the unlock; the item then carries neither. An item kind
// without a record in the items database ends the invocation before
// anything is used, logged once per kind.
struct UnlockAction {
  using Args = ActionUnlockArgs;
  static constexpr TargetSupport targets{.self = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_unlock_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation, const Args&);
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity invoker,
                                     const ActionInvocation& invocation, const Args& args);

  // The database the item is made from; none: the process-wide one.
  const inventory::ItemsDatabase* items = nullptr;
  std::bitset<inventory::kMaxItemType + 1> unrecorded_logged;
};

}  // namespace velmoran::modules::actions

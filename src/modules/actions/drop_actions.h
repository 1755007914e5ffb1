#pragma once
// "drop": a stack of items falls into the world at the invoker's place, at a
// point, or at one of the listed entities' places.
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/record_reader.h"
#include "modules/actions/context.h"
#include "modules/actions/handler.h"
#include "modules/inventory/item_kinds.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::actions {

// The most items one drop may make: a count the 32-bit item counter of a
// lying item can hold.
inline constexpr std::uint64_t kMaxDropCount = 4294967295ull;

// {ty, count}: a table by name or an array of both; both required. `ty` is
// an item kind name (letter case ignored); `count` a whole number up to
// kMaxDropCount.
struct ActionDropSetArgs {
  inventory::ItemType ty = inventory::item::Hand;
  std::uint64_t count = 0;
};
Expected<ActionDropSetArgs> read_action_drop_set_args(const records::Json& value);

// "drop": This drops at the invoker (alive, with a transform), Position at
// the point, Entities at one of the listed entities that are alive and have a
// transform, drawn uniformly. The stack holds `count` items (0 included) of
// `ty`, with no owner tag and no source, and lands with a DropEvent that
// names no source entity. A kind without a record in the items database ends
// the invocation before anything is used, logged once per kind.
struct DropAction {
  using Args = ActionDropSetArgs;
  static constexpr TargetSupport targets{.self = true, .position = true, .entities = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_drop_set_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
               const Args& args);
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&,
                                     const Args& args);

  // The database the stacks are made from; none: the process-wide one.
  const inventory::ItemsDatabase* items = nullptr;

  // Working memory: the places found by prepare.
  std::vector<Vec2> positions;
  std::bitset<inventory::kMaxItemType + 1> unrecorded_logged;
};

}  // namespace velmoran::modules::actions

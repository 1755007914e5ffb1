#include "modules/character/action_start.h"

#include <cmath>
#include <variant>

namespace velmoran::modules::character {
namespace {

double finite_or_zero(double seconds) { return std::isfinite(seconds) ? seconds : 0.0; }

}  // namespace

const ActionStartRow* action_start_row(inventory::ItemActionKind kind) {
  for (const ActionStartRow& row : kActionStarts) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

ActionTimeouts action_timeouts(const inventory::ItemAction& action) {
  return std::visit(
      [](const auto& settings) {
        ActionTimeouts timeouts;
        if constexpr (requires { settings.pre_timeout; }) timeouts.pre = finite_or_zero(settings.pre_timeout);
        if constexpr (requires { settings.post_timeout; }) timeouts.post = finite_or_zero(settings.post_timeout);
        return timeouts;
      },
      action.settings);
}

inventory::ItemType ammunition_kind(const inventory::ItemAction& action) {
  if (const auto* ranged = action.get<inventory::RangedWeaponAction>()) return ranged->bullet_item_type;
  if (const auto* triple = action.get<inventory::TripleBulletWeaponAction>()) return triple->bullet_item_type;
  return inventory::kNoItem;
}

}  // namespace velmoran::modules::character

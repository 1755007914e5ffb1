/*
 * Defines ItemAction's constructors, assignments and destructor out of line, all defaulted except
 * the one taking a kind.
 */
#include "modules/inventory/item_info.h"

#include <utility>

namespace velmoran::modules::inventory {

ItemAction::ItemAction() = default;
// The caller must pass a kind and a record that belong together; nothing here compares them.
ItemAction::ItemAction(ItemActionKind kind, Settings settings) : kind(kind), settings(std::move(settings)) {}
ItemAction::ItemAction(const ItemAction& other) = default;
ItemAction::ItemAction(ItemAction&& other) noexcept(std::is_nothrow_move_constructible_v<Settings>) = default;
ItemAction& ItemAction::operator=(const ItemAction& other) = default;
ItemAction& ItemAction::operator=(ItemAction&& other) noexcept(std::is_nothrow_move_assignable_v<Settings>) = default;
ItemAction::~ItemAction() = default;

}  // namespace velmoran::modules::inventory

#pragma once
// The native actions of the server, by name.
#include <array>
#include <string_view>

#include "modules/actions/handler.h"

namespace velmoran::modules::actions {

// Every action name content may use, in the table's order. The table holds
// the built ones, in this order; a name that is not built yet is absent from
// it, so the walk logs it as unknown and removes its invocations.
inline constexpr std::array<std::string_view, 17> kNativeActionNames = {
    "damage", "return",  "trap",  "aoetrap", "heal", "heal_and_remove_buffs", "aoe_buff", "buff",           "random_buff",
    "unlock", "invisible", "spawn", "cool",    "drop", "time",                  "set_skin", "random_teleport",
};

// A new table with a fresh handler (empty record, no error logged) for each
// built action.
NativeActionTable register_native_actions();

}  // namespace velmoran::modules::actions

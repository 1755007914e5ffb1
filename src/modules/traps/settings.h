#pragma once
// Reader of a trap kind's settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/traps/components.h"

namespace velmoran::modules::traps {

// "<prefix>.trap.tags" (tag names; a list that reads replaces the list, also
// when empty; a name of no tag throws settings::SettingsError naming the key),
// ".trap.damage" and ".trap.auto_destroy". The trap stays free.
void read_trap_component(TrapComponent& trap, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::traps

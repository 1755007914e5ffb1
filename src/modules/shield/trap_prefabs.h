#pragma once
// The traps the ice and spider shields lay, made by the entity factory's
// IceTrap and WebTrap prefabs from the world's settings ("entities.icetrap",
// "entities.webtrap").
#include "modules/traps/held.h"

namespace velmoran::modules::shield {

traps::TrapBundleSource ice_trap_prefabs();
traps::TrapBundleSource web_trap_prefabs();

}  // namespace velmoran::modules::shield

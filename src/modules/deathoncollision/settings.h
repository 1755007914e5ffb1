#pragma once
// Reader of a mine kind's settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/deathoncollision/components.h"

namespace velmoran::modules::deathoncollision {

// "<prefix>.mine.ignore_tags" (tag names) replaces the list when it reads; a
// name of no tag throws settings::SettingsError naming the key.
void read_mine_ignore_tags(MineDeathOnCollisionComponent& mine, const Config& config, std::string_view prefix);

}  // namespace velmoran::modules::deathoncollision

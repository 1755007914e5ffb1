/*
 * Overwrites a mine's ignored tags only when the setting yields a list, so the list already in the
 * component serves as the default.
 */
#include "modules/deathoncollision/settings.h"

#include <utility>

#include "core/argconfig/settings_reader.h"
#include "modules/tags/settings.h"

namespace velmoran::modules::deathoncollision {

void read_mine_ignore_tags(MineDeathOnCollisionComponent& mine, const Config& config, std::string_view prefix) {
  if (auto list = tags::read_tag_list_setting(config, settings::settings_key(prefix, ".mine.ignore_tags"))) {
    mine.ignore_tags = std::move(*list);
  }
}

}  // namespace velmoran::modules::deathoncollision

#pragma once
// Readers of the inventory module's entity settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/inventory/components.h"

namespace velmoran::modules::inventory {

// "<prefix>.item_platform.sets" (drop-set records, replaced only when the whole
// list reads) and "<prefix>.item_platform.timeout"; each missing or unusable
// value keeps its field.
void read_item_platform_component(ItemPlatformComponent& platform, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::inventory

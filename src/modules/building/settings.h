#pragma once
// The build-radius reader of the kinds that build.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/building/components.h"
#include "utils/expected.h"

namespace velmoran::modules::building {

// "<prefix>.build_radius" as a 32-bit float; absent or unusable keeps the radius.
void read_build_radius(BuilderComponent& builder, std::string_view prefix, const Config& config);

// The "build" section: a table from the building kind's settings name to its
// record {"price": as read_build_items reads it, "mode": "tile", "subtile" or
// "free" (default free), "level" (default 0), "limit" (default none),
// "unlock", "require_auth" (default false), "event" (default none), "zones":
// build-zone tag names (default none), "build_time": seconds, not negative
// (default 0), "size": half side of the square the building needs free, above
// 0 and at most 64 (default 0.64)}. A missing section, a name that is no kind or a malformed field fails
// naming the key.
Expected<BuildingsConfiguration> read_buildings_configuration(const Config& config);

// "<prefix>.buildzone.radius" (a number) into `radius` and
// "<prefix>.buildzone.tag" (one tag name) into `tag`; each missing or
// unreadable key keeps its field, and a text that names no tag throws
// settings::SettingsError naming the key.
void read_build_zone_settings(BuildZoneComponent& zone, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::building

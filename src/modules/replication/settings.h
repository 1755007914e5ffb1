#pragma once
// Readers of an entity kind's replication and culling settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/replication/components.h"
#include "utils/expected.h"

namespace velmoran::modules::replication {

// "all", "owner", "team" or "noone", letter case ignored; otherwise
// "Can't parse replication mode".
Expected<ReplicationMode> parse_replication_mode(std::string_view text);

// "<prefix>.replication.mode"; a missing or unknown mode keeps the component's.
void read_replication_controller_component(ReplicationControllerComponent& controller, std::string_view prefix,
                                           const Config& config);

// "<prefix>.culling.timeout"; `remaining` is not a setting.
void read_culling_component(CullingComponent& culling, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::replication

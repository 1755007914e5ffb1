#pragma once
// The build-radius reader of the kinds that build.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/building/components.h"

namespace velmoran::modules::building {

// "<prefix>.build_radius" as a 32-bit float; absent or unusable keeps the radius.
void read_build_radius(BuilderComponent& builder, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::building

#pragma once
// The log target of the entity factory and its makers.
#include <string_view>

namespace velmoran::entities {

inline constexpr std::string_view kLogTarget = "velmoran::entities";

}  // namespace velmoran::entities

#pragma once
// The log target of the craft, shop and repair systems.
#include <string_view>

namespace velmoran::modules::crafting {

inline constexpr std::string_view kLogTarget = "velmoran::modules::crafting";

}  // namespace velmoran::modules::crafting

#pragma once
// The log target of the game loop, the world's set-up and its shutdown.
#include <string_view>

namespace velmoran::core::gameworld {

inline constexpr std::string_view kLogTarget = "velmoran::core::gameworld";

}  // namespace velmoran::core::gameworld

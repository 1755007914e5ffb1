#pragma once
// The log target of the death step, the inventory loss and the dead player's
// hand-over.
#include <string_view>

namespace velmoran::modules::death {

inline constexpr std::string_view kTarget = "velmoran::modules::death";

}  // namespace velmoran::modules::death

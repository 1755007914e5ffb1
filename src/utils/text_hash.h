#pragma once
// The hash of a map keyed by std::string that looks keys up by any text
// (std::string_view, a literal) without building a string: use it with
// std::equal_to<> as the map's comparison.
#include <cstddef>
#include <functional>
#include <string_view>

namespace velmoran {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace velmoran

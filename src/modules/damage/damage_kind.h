#pragma once
// The kinds of damage a hit can be of. Weapons carry one and shields scale
// their resistance by it. Kept apart from the damage module's components so
// that item records can name it without linking the module.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "utils/expected.h"

namespace velmoran::modules::damage {

enum class DamageKind : std::uint8_t {
  melee = 1,
  range = 2,
  trap = 3,
  world = 4,
  fire = 5,
  collision = 6,
  light = 7,
  explosion = 9,
  transport = 10,
  suicide = 11,
};

inline constexpr std::array<std::pair<std::string_view, DamageKind>, 10> kDamageKindNames = {{
    {"melee", DamageKind::melee},
    {"range", DamageKind::range},
    {"trap", DamageKind::trap},
    {"world", DamageKind::world},
    {"fire", DamageKind::fire},
    {"collision", DamageKind::collision},
    {"light", DamageKind::light},
    {"explosion", DamageKind::explosion},
    {"transport", DamageKind::transport},
    {"suicide", DamageKind::suicide},
}};

// The kind whose name equals the whole text lower-cased (ASCII letters);
// "no match" for any other text.
inline Expected<DamageKind> parse_damage_kind(std::string_view text) {
  for (const auto& [name, kind] : kDamageKindNames) {
    if (name.size() != text.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      char c = text[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == name[i];
    }
    if (same) return kind;
  }
  return fail("no match");
}

}  // namespace velmoran::modules::damage

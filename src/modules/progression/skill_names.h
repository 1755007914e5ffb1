#pragma once
// The settings and analytics names of the skills.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "modules/progression/components.h"

namespace velmoran::modules::progression {

inline constexpr std::array<std::string_view, kLastSkill + 1> kSkillNames = {
    "",          "speed5",       "speed10",      "stamina",      "coins50",        "coins100",
    "damage5",   "damage10",     "lowheat",      "lowcold",      "lowradiation",   "health15",
    "health30",  "murdereritem", "fastbuild",    "experience",   "hiddenonmap",    "notransportdamage",
    "nocollisiondamage", "maneuverability", "autoguidedbullets", "buildingdefense", "score", "fasttraps",
};

// The lower-case name of a skill; empty for 0 and numbers beyond the list.
constexpr std::string_view skill_name(Skill skill) {
  return skill <= kLastSkill ? kSkillNames[skill] : std::string_view();
}

// The skill a settings text names, compared after lower-casing it ("Speed5"
// is speed5); none for any other text.
constexpr std::optional<Skill> parse_skill(std::string_view text) {
  for (std::size_t s = 1; s < kSkillNames.size(); ++s) {
    const std::string_view name = kSkillNames[s];
    if (name.size() != text.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      const char c = text[i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == name[i];
    }
    if (same) return static_cast<Skill>(s);
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::progression

#pragma once
// The two skills offered for a choice.
#include <span>
#include <utility>

#include "modules/progression/components.h"

namespace velmoran::modules::skilltree {

// What a choice offers when its set has no skill left to give.
inline constexpr progression::Skill kFallbackSkill = progression::SkillKind::stamina;

// (left, right): the skills of `set` not yet among `selected` (a skill listed
// twice in the set stays twice), shuffled with the thread's generator, the
// first two; `stamina` for each one missing.
std::pair<progression::Skill, progression::Skill> offer_skills(std::span<const progression::Skill> set,
                                                              std::span<const progression::Skill> selected);

}  // namespace velmoran::modules::skilltree

#pragma once
// The skill tree's settings: which skills each choice offers, the experience
// each choice needs and the maximum-health increases of the health skills.
#include <cstdint>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/progression/components.h"

namespace velmoran::modules::skilltree {

// The experience a choice needs when `skilltree.exp` has no entry for it.
inline constexpr std::int32_t kDefaultTargetExp = 1000;

struct SkillTreeConfig {
  // Entry k: the skills that may be offered for choice k + 1.
  std::vector<std::vector<progression::Skill>> sets;
  // Entry k: the experience to collect before choice k + 1.
  std::vector<std::int32_t> exp;
  float health15_increase = 0.0f;
  float health30_increase = 0.0f;

  // The experience the choice after `choices` made ones needs.
  std::int32_t target_exp(std::size_t choices) const {
    return choices < exp.size() ? exp[choices] : kDefaultTargetExp;
  }
};

// The skills of the names, in order; a name that is no skill (compared after
// lower-casing) throws settings::SettingsError naming `key`.
std::vector<std::vector<progression::Skill>> parse_skill_sets(const std::vector<std::vector<std::string>>& names,
                                                              const std::string& key);

// Reads `skilltree.sets` (a list of lists of skill names), `skilltree.exp`
// (a list of signed 32-bit numbers; unreadable counts as absent) and
// `skills.health15.max_health_increase`, `skills.health30.max_health_increase`
// (0 when absent). A missing or unreadable `skilltree.sets`, or a name in it
// that is no skill, throws settings::SettingsError naming the key: the server
// does not start with a tree it cannot offer.
SkillTreeConfig read_skill_tree_config(const Config& config);

}  // namespace velmoran::modules::skilltree

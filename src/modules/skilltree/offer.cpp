/*
 * Builds an offer by copying the skills not yet selected, shuffling the copy and reading its first
 * two slots; the caller's set is left untouched.
 */
#include "modules/skilltree/offer.h"

#include <algorithm>
#include <utility>

#include <boost/container/small_vector.hpp>

#include "utils/random.h"

namespace velmoran::modules::skilltree {

std::pair<progression::Skill, progression::Skill> offer_skills(std::span<const progression::Skill> set,
                                                              std::span<const progression::Skill> selected) {
  // A set holds a handful of skills: the inline room keeps the offer free of
  // allocations.
  boost::container::small_vector<progression::Skill, 32> candidates;
  for (const progression::Skill skill : set) {
    if (std::find(selected.begin(), selected.end(), skill) == selected.end()) candidates.push_back(skill);
  }
  const std::size_t count = candidates.size();
  // A Fisher-Yates shuffle: slot i - 1 swaps with a random slot at or below it. Three candidates
  // cost two draws, while one or none costs no draw.
  for (std::size_t i = count; i > 1; --i) {
    const std::size_t j = static_cast<std::size_t>(random::uniform_below(i));
    std::swap(candidates[i - 1], candidates[j]);
  }
  return {count > 0 ? candidates[0] : kFallbackSkill, count > 1 ? candidates[1] : kFallbackSkill};
}

}  // namespace velmoran::modules::skilltree

/*
 * Builds the skill tree's settings in two passes: the JSON is first checked for its shape and
 * copied into lists of names, then the names are turned into skills. Problems of shape come back
 * as a text, which the reader wraps with the key into the same exception that an unknown name
 * throws.
 */
#include "modules/skilltree/settings.h"

#include <fmt/format.h>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"
#include "modules/progression/skill_names.h"

namespace velmoran::modules::skilltree {
namespace {

constexpr std::string_view kSetsKey = "skilltree.sets";

// A list of lists of texts, or a description of what is wrong with it.
Expected<std::vector<std::vector<std::string>>> read_skill_name_lists(const Config& config, std::string_view key) {
  const ConfigNode* node = config.node(key);
  if (node == nullptr) return fail("is missing");
  if (!node->value.is_array()) return fail(describe_value(*node) + " is not a list of lists of skill names");
  std::vector<std::vector<std::string>> lists;
  for (const nlohmann::json& set : node->value) {
    // Sets are counted from 0 in the messages. Here the faulty set is not yet in `lists`, so its
    // index is the size; inside the inner loop it has been added, hence the size less one. The
    // second set is "set 1" in both.
    if (!set.is_array()) return fail(fmt::format("set {} is not a list of skill names", lists.size()));
    std::vector<std::string>& names = lists.emplace_back();
    for (const nlohmann::json& name : set) {
      if (!name.is_string()) return fail(fmt::format("set {} holds an element that is not a text", lists.size() - 1));
      names.push_back(name.get<std::string>());
    }
  }
  return lists;
}

}  // namespace

std::vector<std::vector<progression::Skill>> parse_skill_sets(const std::vector<std::vector<std::string>>& names,
                                                              const std::string& key) {
  std::vector<std::vector<progression::Skill>> sets;
  sets.reserve(names.size());
  for (std::size_t s = 0; s < names.size(); ++s) {
    auto& set = sets.emplace_back();
    set.reserve(names[s].size());
    for (const std::string& name : names[s]) {
      const auto skill = progression::parse_skill(name);
      if (!skill) throw settings::SettingsError(key, fmt::format("set {} names \"{}\", which is no skill", s, name));
      set.push_back(*skill);
    }
  }
  return sets;
}

SkillTreeConfig read_skill_tree_config(const Config& config) {
  SkillTreeConfig tree;
  auto names = read_skill_name_lists(config, kSetsKey);
  if (!names) throw settings::SettingsError(std::string(kSetsKey), names.error());
  tree.sets = parse_skill_sets(*names, std::string(kSetsKey));
  // Without a readable list `exp` stays empty, and target_exp then gives kDefaultTargetExp for
  // each choice. A shorter list than `sets` does the same for the choices past its end.
  if (auto exp = settings::get_i32_list(config, "skilltree.exp")) tree.exp = std::move(*exp);
  tree.health15_increase = static_cast<float>(config.f64_or("skills.health15.max_health_increase", 0.0));
  tree.health30_increase = static_cast<float>(config.f64_or("skills.health30.max_health_increase", 0.0));
  return tree;
}

}  // namespace velmoran::modules::skilltree

/*
 * Turns the "forts.*" keys into a `FortsConfig`. `read_forts_config` handles the single values one
 * by one, so a bad one does not affect the others, and leaves the group list to `read_groups`,
 * which succeeds or fails as a whole. A failure there is stored as text in the result, so the
 * caller decides how to report it.
 */
#include "modules/forts/settings.h"

#include <array>
#include <string_view>

#include "core/argconfig/finite_settings.h"
#include "core/argconfig/settings_reader.h"
#include "modules/spawner/record_list.h"

namespace velmoran::modules::forts {
namespace {

constexpr std::string_view kGroupsKey = "forts.groups";
constexpr std::array<std::string_view, 6> kFields = {"name", "event", "limit", "weight", "timeout", "biom"};

// The groups, or why there are none.
Expected<std::vector<FortGroup>> read_groups(const Config& config) {
  // A fault in the list itself is passed on before any field is looked at.
  auto list = spawner::read_record_list(config, kGroupsKey, kFields);
  if (!list) return fail(list.error());
  std::vector<FortGroup> groups;
  groups.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Config& element = (*list)[i];
    // Prefixes the reason with the key of the element and field at fault, so the message points at
    // one table of the list.
    const auto field_fault = [&](std::string_view field, std::string_view what) {
      return fail(spawner::record_key(kGroupsKey, i, field) + " " + std::string(what));
    };
    FortGroup group;
    auto name = element.get_string("name");
    if (!name) return field_fault("name", "is missing or not a text");
    group.name = std::move(*name);
    // Any value that is no text means no event.
    if (auto event = element.get_string("event")) group.event = std::move(*event);
    auto limit = element.get_uint("limit");
    if (!limit) return field_fault("limit", "is missing or not an unsigned number");
    group.limit = *limit;
    auto weight = settings::get_finite_f32(element, "weight");
    // Only finiteness is tested here. The sign matters later: `draw_by_weight` makes no draw at
    // all when one of its weights is negative.
    if (!weight) return field_fault("weight", "is missing or not a finite number");
    group.weight = *weight;
    auto timeout = settings::get_finite_f32(element, "timeout");
    if (!timeout) return field_fault("timeout", "is missing or not a finite number");
    group.timeout = *timeout;
    auto biom_text = element.get_string("biom");
    if (!biom_text) return field_fault("biom", "is missing or not a text");
    auto biom = tiled::parse_biom(*biom_text);
    if (!biom) return field_fault("biom", "names no biome \"" + *biom_text + "\"");
    group.biom = *biom;
    // Reached only when all required fields were good; an early return above also discards the
    // groups collected so far.
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace

FortsConfig read_forts_config(const Config& config) {
  FortsConfig out;
  settings::read_finite_value(config, "forts.timeout", out.timeout);
  if (const auto v = settings::get_i32(config, "forts.max_count")) out.max_count = *v;
  if (const auto v = settings::get_i32(config, "forts.distance_to_player")) out.distance_to_player = *v;
  // An absent key is no fault: the groups stay empty and `groups_fault` stays unset, so no warning
  // follows.
  if (config.node(kGroupsKey) != nullptr) {
    if (auto groups = read_groups(config)) {
      out.groups = std::move(*groups);
    } else {
      out.groups_fault = groups.error();
    }
  }
  if (const auto v = settings::get_i32(config, "forts.min_players")) out.min_players = *v;
  return out;
}

}  // namespace velmoran::modules::forts

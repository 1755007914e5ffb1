/*
 * Fills a unit's settings by walking a table that ties each key suffix to the member it sets. The
 * suffixes begin with a dot, so the prefix is passed without one.
 */
#include "modules/ai_unit/settings.h"

#include <span>
#include <string>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::ai_unit {
namespace {

// The weapon has its own reader because the setting is an item name that must be turned into an
// item type; the other entries write straight to their members.
void read_weapon(const Config& config, const std::string& key, UnitBehaviorDataComponent& unit) {
  if (const auto weapon = inventory::read_optional_item_type(config, key)) unit.weapon = *weapon;
}

constexpr settings::Key<UnitBehaviorDataComponent> kKeys[] = {
    settings::field<&UnitBehaviorDataComponent::allow_attack_many>(".behavior.allow_attack_many"),
    settings::field<&UnitBehaviorDataComponent::soft_distance_limit>(".behavior.soft_distance_limit"),
    settings::field<&UnitBehaviorDataComponent::distance_limit>(".behavior.distance_limit"),
    settings::field<&UnitBehaviorDataComponent::hard_distance_limit>(".behavior.hard_distance_limit"),
    {".behavior.weapon", &read_weapon},
    settings::field<&UnitBehaviorDataComponent::always_look_on_target>(".behavior.always_look_on_target"),
};

}  // namespace

void read_behavior_settings(UnitBehaviorDataComponent& unit, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kKeys), unit, prefix, config);
}

}  // namespace velmoran::modules::ai_unit

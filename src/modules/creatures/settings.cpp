/*
 * Fills a BehaviorComponent from configuration by walking a constant table that ties each key
 * suffix to one member. Plain members go through the generic field reader, and the weapon has its
 * own reader because its text must first be resolved to an item type. The component is changed in
 * place, so what it held before the call stands wherever a reader writes nothing.
 */
#include "modules/creatures/settings.h"

#include <span>
#include <string>

#include "core/argconfig/settings_reader.h"
#include "modules/tags/settings.h"

namespace velmoran::modules::creatures {
namespace {

// An empty result leaves the weapon as it was, while a result holding kNoItem overwrites it, so a
// config can also take away a weapon set earlier.
void read_weapon(const Config& config, const std::string& key, BehaviorComponent& behavior) {
  if (const auto weapon = inventory::read_optional_item_type(config, key)) behavior.weapon = *weapon;
}

// Suffixes start with a dot because the prefix comes without one: "pig" and ".behavior.weapon"
// give "pig.behavior.weapon". Two rows share the break-attack timeout key, so a value of 5 sets
// both countdown and period to 5 and the first countdown runs in full.
constexpr settings::Key<BehaviorComponent> kKeys[] = {
    settings::field<&BehaviorComponent::free_state_point_choose_distance>(".behavior.free_state_point_choose_distance"),
    settings::field<&BehaviorComponent::free_state_timeout_max>(".behavior.free_state_timeout_max"),
    settings::field<&BehaviorComponent::free_state_home_radius>(".behavior.free_state_home_radius"),
    settings::field<&BehaviorComponent::free_state_move_timeout_max>(".behavior.free_state_move_timeout_max"),
    settings::field<&BehaviorComponent::break_attack_timer>(".behavior.break_attack_timeout_max"),
    settings::field<&BehaviorComponent::break_attack_timeout_max>(".behavior.break_attack_timeout_max"),
    settings::field<&BehaviorComponent::break_attack_timeout_threshold>(".behavior.break_attack_timeout_threshold"),
    settings::field<&BehaviorComponent::allow_attack_many>(".behavior.allow_attack_many"),
    settings::field<&BehaviorComponent::scary_distance>(".behavior.scary_distance"),
    {".behavior.weapon", &read_weapon},
    settings::field<&BehaviorComponent::always_look_on_target>(".behavior.always_look_on_target"),
    settings::field<&BehaviorComponent::aoe_radius>(".behavior.aoe_radius"),
    settings::field<&BehaviorComponent::aoe_push>(".behavior.aoe_push"),
    settings::field<&BehaviorComponent::aoe_tag_mul>(".behavior.aoe_tag_mul"),
    settings::field<&BehaviorComponent::rage_run_distance>(".behavior.rage_run_distance"),
    settings::field<&BehaviorComponent::rage_run_speed_multiplier>(".behavior.rage_run_speed_multiplier"),
};

}  // namespace

void read_behavior_component(BehaviorComponent& behavior, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kKeys), behavior, prefix, config);
}

}  // namespace velmoran::modules::creatures

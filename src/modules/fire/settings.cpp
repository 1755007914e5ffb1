/*
 * Maps configuration keys to fire fields in one table and lets the shared reader apply it.
 */
#include "modules/fire/settings.h"

#include <span>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::fire {
namespace {

// The timeout key is listed twice on purpose: a value of 2 sets both countdown and period, so a
// new fire waits one full period before its first periodic pass.
constexpr settings::Key<FireComponent> kKeys[] = {
    settings::field<&FireComponent::timer>(".collision_damage.timeout"),
    settings::field<&FireComponent::timeout>(".collision_damage.timeout"),
    settings::field<&FireComponent::damage>(".collision_damage.damage"),
    settings::field<&FireComponent::percent_damage>(".collision_damage.percent_damage"),
    settings::field<&FireComponent::death_timeout>(".fire_death_timeout"),
};

}  // namespace

void read_collision_damage_timeouts(FireComponent& fire, const Config& config, std::string_view prefix) {
  settings::read_keys(std::span(kKeys), fire, prefix, config);
}

}  // namespace velmoran::modules::fire

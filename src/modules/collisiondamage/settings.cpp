#include "modules/collisiondamage/settings.h"

#include <span>
#include <string>

#include "core/argconfig/settings_reader.h"
#include "modules/actions/entries.h"
#include "modules/tags/settings.h"

namespace velmoran::modules::collisiondamage {
namespace {

using Component = CollisionDamageComponent;

void read_action(const Config& config, const std::string& key, Component& component) {
  if (auto entry = actions::read_chance_action_config(config, key); entry && *entry) {
    component.action = std::move(**entry);
  }
}

// Exact names only: "Melee" is no kind.
void read_kind(const Config& config, const std::string& key, Component& component) {
  const auto text = config.get_string(key);
  if (!text) return;
  for (const auto& [name, kind] : damage::kDamageKindNames) {
    if (name == *text) component.tag = kind;
  }
}

constexpr settings::Key<Component> kKeys[] = {
    settings::field<&Component::timer>(".collision_damage.timeout"),
    settings::field<&Component::timeout>(".collision_damage.timeout"),
    settings::field<&Component::fire_chance>(".collision_damage.fire_chance"),
    {".collision_damage", &read_action},
    settings::field<&Component::damage>(".collision_damage.damage"),
    settings::field<&Component::percent_damage>(".collision_damage.percent_damage"),
    settings::field<&Component::push>(".collision_damage.push"),
    settings::field<&Component::tag_mul>(".collision_damage.tag_mul"),
    {".collision_damage.tag", &read_kind},
    settings::field<&Component::ignore_tags>(".collision_damage.ignore_tags"),
};

}  // namespace

void read_collision_damage_settings(CollisionDamageComponent& component, const Config& config,
                                    std::string_view prefix) {
  settings::read_keys(std::span(kKeys), component, prefix, config);
}

}  // namespace velmoran::modules::collisiondamage

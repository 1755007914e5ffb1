#include "modules/tower/settings.h"

#include <span>
#include <string>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::tower {
namespace {

void read_weapon(const Config& config, const std::string& key, TowerComponent& tower) {
  if (const auto weapon = inventory::get_item_type_setting(config, key)) tower.weapon = *weapon;
}

constexpr settings::Key<TowerComponent> kKeys[] = {
    settings::field<&TowerComponent::timer>(".tower.timeout"),
    settings::field<&TowerComponent::timeout>(".tower.timeout"),
    {".behavior.weapon", &read_weapon},
};

}  // namespace

void read_tower_settings(TowerComponent& tower, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kKeys), tower, prefix, config);
}

}  // namespace velmoran::modules::tower

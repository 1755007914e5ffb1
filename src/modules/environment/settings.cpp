#include "modules/environment/settings.h"

#include <cmath>
#include <span>
#include <string>

#include "core/argconfig/finite_settings.h"
#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::environment {
namespace {

using settings::field;
using settings::Key;

constexpr Key<RecoverComponent> kRecoverKeys[] = {
    field<&RecoverComponent::timeout>(".recover.timeout"),
    field<&RecoverComponent::hit_penalty>(".recover.hit_penalty"),
    field<&RecoverComponent::migrate_distance>(".recover.migrate_distance"),
    field<&RecoverComponent::force>(".recover.force"),
};

constexpr Key<HeatComponent> kHeatKeys[] = {
    field<&HeatComponent::affect_distance>(".temperature.affect_distance"),
};

constexpr Key<DayDamageComponent> kDayDamageKeys[] = {
    field<&DayDamageComponent::damage>(".day_damage.damage"),
    field<&DayDamageComponent::time_left>(".day_damage.timeout"),
    field<&DayDamageComponent::timeout>(".day_damage.timeout"),
};

constexpr Key<LightDamageComponent> kLightDamageKeys[] = {
    settings::finite_field<&LightDamageComponent::damage>(".light_damage.damage"),
    settings::finite_field<&LightDamageComponent::timer>(".light_damage.timeout"),
    settings::finite_field<&LightDamageComponent::timeout>(".light_damage.timeout"),
};

constexpr Key<VacuumComponent> kVacuumKeys[] = {
    field<&VacuumComponent::radius>(".vacuum.radius"),
    field<&VacuumComponent::max_speed>(".vacuum.max_speed"),
    field<&VacuumComponent::start_speed>(".vacuum.start_speed"),
    field<&VacuumComponent::collect_radius>(".vacuum.collect_radius"),
    field<&VacuumComponent::search_timeout>(".vacuum.search_timeout"),
    field<&VacuumComponent::time_left>(".vacuum.search_timeout"),
};

constexpr Key<ElectricalComponent> kElectricalKeys[] = {
    field<&ElectricalComponent::produce_power>(".electrical.produce_power"),
    field<&ElectricalComponent::consume_power>(".electrical.consume_power"),
};

// A speed that is no finite 32-bit number (text "nan", or too large) keeps the
// preset: the push would be infinite or no number at all.
void read_boostpad_speed(const Config& config, const std::string& key, BoostPadComponent& boostpad) {
  const auto value = config.get_f64(key);
  if (value && std::isfinite(static_cast<float>(*value))) boostpad.speed = static_cast<float>(*value);
}

constexpr Key<BoostPadComponent> kBoostPadKeys[] = {
    {".boostpad.speed", &read_boostpad_speed},
};

void read_gathering_item(const Config& config, const std::string& key, GatheringComponent& gathering) {
  if (auto item = inventory::get_item_type_setting(config, key)) gathering.item_type = *item;
}

constexpr Key<GatheringComponent> kGatheringKeys[] = {
    {".gathering.item_type", &read_gathering_item},
    field<&GatheringComponent::base_total>(".gathering.base_total"),
};

constexpr Key<LifetimeComponent> kLifetimeKeys[] = {
    settings::finite_field<&LifetimeComponent::lifetime>(".lifetime"),
};

constexpr Key<FireTowerComponent> kFireTowerKeys[] = {
    field<&FireTowerComponent::timer>(".tower.timeout"),
    field<&FireTowerComponent::timeout>(".tower.timeout"),
    field<&FireTowerComponent::rotation_speed>(".tower.rotation_speed"),
    field<&FireTowerComponent::distance>(".tower.distance"),
};

constexpr Key<MonumentComponent> kMonumentKeys[] = {
    field<&MonumentComponent::link_radius>(".monument.link_radius"),
};

}  // namespace

void read_recover_component(RecoverComponent& recover, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kRecoverKeys), recover, prefix, config);
}

void read_heat_component(HeatComponent& heat, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kHeatKeys), heat, prefix, config);
}

void read_day_damage_component(DayDamageComponent& day_damage, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kDayDamageKeys), day_damage, prefix, config);
}

void read_light_damage_component(LightDamageComponent& light_damage, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kLightDamageKeys), light_damage, prefix, config);
}

void read_vacuum_component(VacuumComponent& vacuum, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kVacuumKeys), vacuum, prefix, config);
}

void read_electrical_component(ElectricalComponent& electrical, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kElectricalKeys), electrical, prefix, config);
}

void read_boostpad_component(BoostPadComponent& boostpad, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kBoostPadKeys), boostpad, prefix, config);
}

void read_gathering_component(GatheringComponent& gathering, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kGatheringKeys), gathering, prefix, config);
}

void read_lifetime_component(LifetimeComponent& lifetime, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kLifetimeKeys), lifetime, prefix, config);
}

void read_fire_tower_component(FireTowerComponent& tower, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kFireTowerKeys), tower, prefix, config);
}

void read_monument_component(MonumentComponent& monument, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kMonumentKeys), monument, prefix, config);
}

}  // namespace velmoran::modules::environment

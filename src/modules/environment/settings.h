#pragma once
// The readers of the environment components. Each reads its keys under the
// kind's prefix in the order given; a missing or unreadable value leaves the
// field as the builder preset it. A countdown and its period come from one
// key, read into both, so a new entity starts with a full countdown.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/environment/components.h"

namespace velmoran::modules::environment {

// ".recover.timeout", ".recover.hit_penalty", ".recover.migrate_distance", ".recover.force".
void read_recover_component(RecoverComponent& recover, std::string_view prefix, const Config& config);

// ".temperature.affect_distance".
void read_heat_component(HeatComponent& heat, std::string_view prefix, const Config& config);

// ".day_damage.damage"; ".day_damage.timeout" into `time_left` and `timeout`.
void read_day_damage_component(DayDamageComponent& day_damage, std::string_view prefix, const Config& config);

// ".light_damage.damage"; ".light_damage.timeout" into `timer` and `timeout`.
// Only finite numbers are taken.
void read_light_damage_component(LightDamageComponent& light_damage, std::string_view prefix, const Config& config);

// ".vacuum.radius", ".vacuum.max_speed", ".vacuum.start_speed",
// ".vacuum.collect_radius"; ".vacuum.search_timeout" into `search_timeout`
// and `time_left`.
void read_vacuum_component(VacuumComponent& vacuum, std::string_view prefix, const Config& config);

// ".electrical.produce_power", ".electrical.consume_power" (signed 32-bit).
void read_electrical_component(ElectricalComponent& electrical, std::string_view prefix, const Config& config);

// ".boostpad.speed"; the angle is the builder's.
void read_boostpad_component(BoostPadComponent& boostpad, std::string_view prefix, const Config& config);

// ".gathering.item_type" (an item name, any case), ".gathering.base_total"
// (unsigned 32-bit: negative numbers and numbers above 4294967295 refused).
void read_gathering_component(GatheringComponent& gathering, std::string_view prefix, const Config& config);

// ".lifetime"; only a finite number is taken.
void read_lifetime_component(LifetimeComponent& lifetime, std::string_view prefix, const Config& config);

// ".tower.timeout" into `timer` and `timeout`; ".tower.rotation_speed", ".tower.distance".
void read_fire_tower_component(FireTowerComponent& tower, std::string_view prefix, const Config& config);

// ".monument.link_radius".
void read_monument_component(MonumentComponent& monument, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::environment

#pragma once
// The reader of a farm's settings and the start-up check of the farm kinds.
#include <optional>
#include <string>
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/farm/components.h"

namespace velmoran::modules::farm {

// The kinds whose builders carry a FarmSpawnerComponent.
inline constexpr entities::EntityType kFarmKinds[] = {entities::EntityType::Farm, entities::EntityType::ChickenFarm,
                                                      entities::EntityType::SpiderCocoon};

// Reads, in this order, "<prefix>.spawner.entity_types" (a list of kind
// names, any case), ".count" (unsigned), ".timeout" (into `timeout`; `timer`
// stays), ".capacity" (a signed 32-bit number, into `remaining` and
// `capacity`) and ".cooldown" (into `cooldown_timer` and `cooldown`). A
// missing or unreadable value keeps the preset; a kind name that names no
// entity kind throws a settings::SettingsError naming the key.
void read_spawner_settings(FarmSpawnerComponent& component, std::string_view prefix, const Config& config);

// Runs the reader over the section of every farm kind under "entities": the
// message of the first fault, naming its key, or nothing.
std::optional<std::string> check_farm_settings(const Config& config);

}  // namespace velmoran::modules::farm

#pragma once
// The reader of a young animal's settings and the start-up check of the
// young kinds.
#include <optional>
#include <string>
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/grow/components.h"

namespace velmoran::modules::grow {

// The kinds whose builders carry a GrowingComponent.
inline constexpr entities::EntityType kYoungKinds[] = {entities::EntityType::HomePigSmall,
                                                       entities::EntityType::HomeChickenSmall};

// Reads "<prefix>.spawner.entity_type" (a kind name, any case) and then
// "<prefix>.spawner.timeout" (into `timer`). A missing or unreadable value
// keeps the preset; a kind name that names no entity kind, or a kind that is
// no creature (entities/creature_kinds.h), throws a settings::SettingsError
// naming the key.
void read_spawner_config(GrowingComponent& component, std::string_view prefix, const Config& config);

// Runs the reader over the section of every young kind under "entities": the
// message of the first fault, naming its key, or nothing.
std::optional<std::string> check_growing_settings(const Config& config);

}  // namespace velmoran::modules::grow

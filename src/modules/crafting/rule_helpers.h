#pragma once
// Small tests the check rules of several pipelines share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/argconfig/settings_reader.h"
#include "core/ecs/entity.h"
#include "core/ecs/storage.h"
#include "modules/experience/components.h"
#include "modules/gameevents/components.h"
#include "utils/random.h"

namespace velmoran::modules::crafting {

// The player's level; 0 for an entity without experience.
inline std::int32_t player_level(const ecs::Storage<experience::ExperienceComponent>* experience,
                                 ecs::Entity player) {
  const auto* record = experience == nullptr ? nullptr : experience->get(player);
  return record == nullptr ? 0 : record->level.get();
}

// False when the record is bound to a game event that is not running now.
inline bool event_allows(const gameevents::EventManager* events, const std::optional<std::string>& event) {
  if (!event) return true;
  return events != nullptr && gameevents::is_game_event_active(*events, *event);
}

// The signed 32-bit value at `key` (an `analytics.every_n_*_send`); 0 when
// absent or not such a number.
inline std::int32_t read_every_n_send(const Config& config, std::string_view key) {
  auto value = settings::get_i32(config, key);
  return value ? *value : 0;
}

// One draw of the one-in-n sampling of analytics reports; never true for n <= 0.
inline bool sample_one_in(std::int32_t n) { return n > 0 && random::uniform_below(static_cast<std::uint64_t>(n)) == 0; }

}  // namespace velmoran::modules::crafting

#pragma once
// The game event readers on parsed JSON values, for readers that hold a
// parsed document already (settings, backend answers).
#include <nlohmann/json.hpp>

#include "backend_client/game_event.h"
#include "utils/expected.h"

namespace velmoran::backend {

Expected<GameEventKind> read_game_event_kind(const nlohmann::json& value);
Expected<GameEvent> read_game_event(const nlohmann::json& value);

}  // namespace velmoran::backend

#pragma once
// The game event kinds, as the backend client defines them.
#include "backend_client/game_event.h"

namespace velmoran::modules::gamemode {

using backend::game_event_kind_type;
using backend::GameEventKind;
using backend::kGameEventKindNames;

}  // namespace velmoran::modules::gamemode

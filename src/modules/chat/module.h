#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::chat {
// The ChatLog resource and the systems `chat` and `chat_logging`.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::chat

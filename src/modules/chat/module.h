#pragma once
#include <string>

#include "core/gameworld/world_module.h"

namespace velmoran::modules::chat {
// The ChatLog resource and the systems `chat` and `chat_logging`; the chat
// log files go to `chat_log_folder`.
core::gameworld::WorldModule world_module(std::string chat_log_folder);
}  // namespace velmoran::modules::chat

#pragma once
// The chat's records: the lines the chat system accepted during the tick,
// which the chat log system writes to the chat log file and then empties.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"

namespace velmoran::modules::chat {

// One accepted line; its text is `text` of the ChatLog from `start` up to
// `end` (byte offsets).
struct ChatLogLine {
  ecs::Entity speaker;
  std::size_t start = 0;
  std::size_t end = 0;
  bool is_team = false;
};

// World resource: the folder the chat log files go to, relative to the
// working folder ("logs" in the server; tests give a scratch folder).
struct ChatLogFolder {
  std::string path = "logs";
};

// World resource: the lines of the tick, in the order they were accepted.
struct ChatLog {
  // The texts of all lines, one after the other, without separators.
  std::string text;
  std::vector<ChatLogLine> lines;

  void add_line(ecs::Entity speaker, std::string_view line, bool is_team) {
    const std::size_t start = text.size();
    text += line;
    lines.push_back({speaker, start, text.size(), is_team});
  }
  std::string_view text_of(const ChatLogLine& line) const {
    return std::string_view(text).substr(line.start, line.end - line.start);
  }
  void clear() {
    text.clear();
    lines.clear();
  }
};

}  // namespace velmoran::modules::chat

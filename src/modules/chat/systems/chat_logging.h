#pragma once
// `chat_logging` (records no run time): writes the chat lines of the tick
// from `ChatLog` into the chat log file and empties `ChatLog`, whatever
// happens to the file.
//
// The file is "logs/chat_<UTC time stamp>.txt" in the working folder; a new
// one, named after the time then, is started once the current one has grown
// past 1 MiB. Before a speaker's first line in a file comes one line that
// introduces the speaker:
//   <generation:index> is Some("name") and Some(["user id", "account name", ""]) and 127.0.0.1
// ("None" for a missing name or account, "unknown_ip" for a missing
// address), then each line:
//   [2025-03-01T18:04:09.1234567Z]<generation:index>[TEAM]: text
// with one time stamp for all lines of a pass and "[TEAM]" for team chat
// only. Chat texts are written with the escapes of the debug form (no
// quotes), so a line feed or another control character in a text cannot
// start a forged line. The file is opened and closed in each tick that has
// lines, and the tick's lines go out in one write; a tick without lines only
// looks the file up, making it when it is missing. A file that cannot be
// opened or written costs the lines of that tick (from where the write
// stopped), and the first failure after a success is logged as a warning.
//
// What a client says must not fill the disk: the chat files of the folder
// ("chat_*.txt") are held to a total (`chat.log_total_mib`, 64 MiB unless
// set). At start-up and whenever a new file starts, the oldest files (by
// their last change) are removed, each with an info line, until the rest
// with the current file fit; the current file is never removed.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/authentication/components.h"
#include "modules/chat/components.h"
#include "modules/network/components.h"
#include "modules/teams/components.h"

namespace velmoran::modules::chat {

inline constexpr std::string_view kChatLogTarget = "velmoran::modules::chat::chat_log";
// A file larger than this is followed by a new one; exactly this size is kept.
inline constexpr std::uintmax_t kChatLogFileLimit = 1'048'576;
// What the chat files may hold together unless `chat.log_total_mib` says otherwise.
inline constexpr std::uintmax_t kChatLogTotalDefault = std::uintmax_t{64} << 20;

// `chat.log_total_mib` in bytes: a whole number of MiB, 0 included (only the
// current file is kept); anything else gives the default.
std::uintmax_t read_chat_log_total(const Config& config);

// UTC in RFC 3339 form, the fraction of the second in steps of 100 ns with
// trailing zeros removed and left out for a whole second:
// "2025-03-01T18:04:09.1234567Z", "2025-03-01T18:04:09Z".
std::string chat_log_time_stamp(std::chrono::system_clock::time_point time);

class ChatLogSystem {
 public:
  static constexpr std::string_view name = "chat_logging";
  static constexpr std::string_view timer_name = "";
  using Reads = ecs::Types<teams::NameComponent, authentication::AuthenticationComponent, authentication::AuthCache,
                           network::NetworkComponent>;
  using Writes = ecs::Types<ChatLog>;
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Files named after the system clock, in the world's `ChatLogFolder` (or
  // "logs" of the working folder), settled by setup(); the total from the
  // settings (the default without them).
  ChatLogSystem();
  explicit ChatLogSystem(const Config& config);
  // Creates `folder` (an error, such as that it exists, is ignored), names
  // the first file after `clock` and holds the files to `total` bytes.
  ChatLogSystem(std::filesystem::path folder, Clock clock, std::uintmax_t total = kChatLogTotalDefault);

  void setup(ecs::World& world);
  void run(ecs::World& world);

  // The file lines go to now.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path file_for_now() const;
  // Makes the folder and names the first file.
  void settle();
  // The speaker's introduction line and chat line into `line_`.
  void format_introduction(const ecs::World& world, ecs::Entity speaker);
  void format_line(std::string_view stamp, const ChatLogLine& line, std::string_view text);
  void note_failure(std::string_view what, int error);
  // Removes the oldest chat files until the folder's hold at most `total_`.
  void hold_to_total();

  std::filesystem::path folder_;
  Clock clock_;
  std::uintmax_t total_ = kChatLogTotalDefault;
  bool settled_ = false;
  std::filesystem::path path_;
  // Speakers introduced in the current file.
  std::unordered_set<ecs::Entity> introduced_;
  bool failing_ = false;
  // The text of one pass, and where each introduction in it ends.
  std::string line_;
  std::vector<std::pair<ecs::Entity, std::size_t>> introductions_;
};

}  // namespace velmoran::modules::chat

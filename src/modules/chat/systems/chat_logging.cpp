#include "modules/chat/systems/chat_logging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "utils/date_time.h"
#include "utils/log.h"
#include "utils/text.h"

namespace velmoran::modules::chat {
namespace {

// Writes `data` to `fd` across short writes; the bytes written, fewer than
// all of them after an error (left in errno).
std::size_t write_all(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  return done;
}

// A speaker that has left (or is being removed in this tick) is shown as
// unknown.
bool present(const ecs::World& world, ecs::Entity speaker) {
  return world.is_alive(speaker) && !world.is_dying(speaker);
}

}  // namespace

std::string chat_log_time_stamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto ticks = duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(time.time_since_epoch()).count();
  std::int64_t seconds = ticks / 10'000'000;
  std::int64_t fraction = ticks % 10'000'000;
  if (fraction < 0) {
    fraction += 10'000'000;
    seconds -= 1;
  }
  std::string stamp = rfc3339_text(date_time_from_unix(seconds, 0)).value_or("0000-00-00T00:00:00Z");
  if (fraction != 0) {
    std::string digits = fmt::format(".{:07}", fraction);
    while (digits.back() == '0') digits.pop_back();
    stamp.insert(stamp.size() - 1, digits);
  }
  return stamp;
}

std::uintmax_t read_chat_log_total(const Config& config) {
  const auto mib = config.get_uint("chat.log_total_mib");
  // Past this many MiB the bytes would not fit the count.
  constexpr std::uint64_t kMaxMib = std::numeric_limits<std::uintmax_t>::max() >> 20;
  if (!mib || *mib > kMaxMib) return kChatLogTotalDefault;
  return static_cast<std::uintmax_t>(*mib) << 20;
}

ChatLogSystem::ChatLogSystem() : folder_("logs"), clock_([] { return std::chrono::system_clock::now(); }) {}

ChatLogSystem::ChatLogSystem(const Config& config) : ChatLogSystem() { total_ = read_chat_log_total(config); }

ChatLogSystem::ChatLogSystem(std::filesystem::path folder, Clock clock, std::uintmax_t total)
    : folder_(std::move(folder)), clock_(std::move(clock)), total_(total) {
  settle();
}

void ChatLogSystem::setup(ecs::World& world) {
  if (settled_) return;
  if (const auto* folder = world.try_fetch<ChatLogFolder>()) folder_ = folder->path;
  settle();
}

void ChatLogSystem::settle() {
  std::error_code ignored;
  std::filesystem::create_directory(folder_, ignored);
  path_ = file_for_now();
  settled_ = true;
  // The files of earlier runs count too.
  hold_to_total();
}

void ChatLogSystem::hold_to_total() {
  struct File {
    std::filesystem::file_time_type changed;
    std::filesystem::path path;
    std::uintmax_t size = 0;
  };
  std::vector<File> files;
  std::uintmax_t held = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& path = it->path();
    const std::string name = path.filename().string();
    if (!name.starts_with("chat_") || !name.ends_with(".txt")) continue;
    std::error_code ignored;
    if (!it->is_regular_file(ignored)) continue;
    const std::uintmax_t size = it->file_size(ignored);
    if (ignored) continue;
    held += size;
    if (path == path_) continue;
    files.push_back({it->last_write_time(ignored), path, size});
  }
  if (held <= total_) return;
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
    return a.changed != b.changed ? a.changed < b.changed : a.path < b.path;
  });
  for (const File& file : files) {
    if (held <= total_) break;
    std::error_code removed;
    if (!std::filesystem::remove(file.path, removed) || removed) continue;
    held -= file.size;
    VLOG_INFO(kChatLogTarget, "Chat log {} removed: the chat logs may hold {} MiB together", file.path.string(),
              total_ >> 20);
  }
}

std::filesystem::path ChatLogSystem::file_for_now() const {
  return folder_ / ("chat_" + chat_log_time_stamp(clock_()) + ".txt");
}

void ChatLogSystem::note_failure(std::string_view what, int error) {
  if (failing_) return;
  failing_ = true;
  VLOG_WARN(kChatLogTarget, "Can't {} the chat log {}: {}; chat lines are lost until it can be written", what,
            path_.string(), std::strerror(error));
}

void ChatLogSystem::format_introduction(const ecs::World& world, ecs::Entity speaker) {
  const bool here = present(world, speaker);
  line_ += fmt::format("<{}:{}> is ", speaker.generation, speaker.index);
  const auto* name = here ? world.get<teams::NameComponent>(speaker) : nullptr;
  if (name != nullptr) {
    line_ += "Some(" + debug_text(name->name.value) + ")";
  } else {
    line_ += "None";
  }
  line_ += " and ";
  const auto* link = here ? world.get<authentication::AuthenticationComponent>(speaker) : nullptr;
  const auto* cache = link != nullptr ? world.try_fetch<authentication::AuthCache>() : nullptr;
  const authentication::CachedUser* user = nullptr;
  if (cache != nullptr) {
    if (const auto found = cache->users.find(link->user_id); found != cache->users.end()) user = &found->second;
  }
  if (user != nullptr) {
    line_ += "Some([" + debug_text(user->data.id) + ", " + debug_text(user->data.name) + ", " + debug_text("") + "])";
  } else {
    line_ += "None";
  }
  line_ += " and ";
  const auto* network = here ? world.get<network::NetworkComponent>(speaker) : nullptr;
  if (network != nullptr && network->connection && network->connection->address) {
    line_ += *network->connection->address;
  } else {
    line_ += "unknown_ip";
  }
  line_ += '\n';
}

void ChatLogSystem::format_line(std::string_view stamp, const ChatLogLine& line, std::string_view text) {
  line_ += fmt::format("[{}]<{}:{}>{}: ", stamp, line.speaker.generation, line.speaker.index,
                       line.is_team ? "[TEAM]" : "");
  append_debug_escaped(line_, text);
  line_ += '\n';
}

void ChatLogSystem::run(ecs::World& world) {
  if (!settled_) setup(world);
  ChatLog& log = world.fetch_mut<ChatLog>();
  // A pass with nothing to write only makes sure that the file is there and
  // within the limit: one look-up of its path, where opening and closing it
  // would cost three calls into the kernel every tick of an idle server. A
  // missing file or one past the limit goes the way of a pass with lines, and
  // so does every pass while writing fails, so that the pass that can open
  // the file again ends the run of failures as it always did.
  struct stat status {};
  if (log.lines.empty() && !failing_ && ::stat(path_.c_str(), &status) == 0 &&
      static_cast<std::uintmax_t>(status.st_size) <= kChatLogFileLimit) {
    log.clear();
    return;
  }
  // The full way: the size comes from the opened file rather than from a
  // look-up of its path first, as one path walk is cheaper than two. A file
  // past the limit is closed again and the lines go to a new one. A file
  // that cannot be opened is still measured by its path: one past the limit
  // that became unwritable is left behind for a new one, not kept failing
  // for the rest of the run.
  const auto open_current = [this] { return ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); };
  int fd = open_current();
  const bool measured = fd >= 0 ? ::fstat(fd, &status) == 0 : ::stat(path_.c_str(), &status) == 0;
  if (measured && static_cast<std::uintmax_t>(status.st_size) > kChatLogFileLimit) {
    if (fd >= 0) ::close(fd);
    path_ = file_for_now();
    introduced_.clear();
    hold_to_total();
    fd = open_current();
  }
  if (fd < 0) {
    note_failure("open", errno);
    log.clear();
    return;
  }
  // The lines of the pass go out in one write; a speaker counts as
  // introduced once its introduction is in the file.
  bool written = true;
  int error = 0;
  if (!log.lines.empty()) {
    const std::string stamp = chat_log_time_stamp(clock_());
    line_.clear();
    introductions_.clear();
    for (const ChatLogLine& line : log.lines) {
      if (introduced_.insert(line.speaker).second) {
        format_introduction(world, line.speaker);
        introductions_.push_back({line.speaker, line_.size()});
      }
      format_line(stamp, line, log.text_of(line));
    }
    const std::size_t done = write_all(fd, line_);
    if (done < line_.size()) {
      written = false;
      error = errno;
    }
    for (const auto& [speaker, end] : introductions_) {
      if (end > done) introduced_.erase(speaker);
    }
  }
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) {
    failing_ = false;
  } else {
    note_failure("write", error);
  }
  log.clear();
}

}  // namespace velmoran::modules::chat

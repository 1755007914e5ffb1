#pragma once
// Set-up of the logging facade from a YAML settings file (default
// "settings/logging.yaml"; its format is described at the top of that file):
//
//   outputs:                 # at least one
//     - kind: console        # standard output
//     - kind: file           # appended to; missing folders are created
//       path: logs/server.log
//       max_mib: 64          # optional: past this size the file is renamed
//       keep: 4              # server.1.log (older ones shift up, the oldest of KEEP
//                            # goes) and a new one begun; defaults 64 and 4
//   level: info              # root level: trace, debug, info, warn, error, off
//   targets:                 # per-target levels; a rule covers every target that
//     velmoran::modules: warn  # starts with its name, the longest match wins
//   pattern: "[%Y-%m-%d %H:%M:%S.%e] [%l] [%n] %v"   # optional; %n is the target
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/expected.h"
#include "utils/log.h"

namespace spdlog::sinks {
class sink;
}

namespace velmoran::log {

inline constexpr std::string_view kDefaultLoggingFile = "settings/logging.yaml";
inline constexpr std::string_view kDefaultPattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] [%n] %v";

// A file output is held to max_mib and `keep` older files beside it, so
// that no flood of lines (requests, chat, a busy script) can fill the disk.
inline constexpr std::size_t kDefaultLogFileMib = 64;
inline constexpr std::size_t kDefaultLogFilesKept = 4;

struct LogOutput {
  enum class Kind { console, file };
  Kind kind = Kind::console;
  std::string path;  // file outputs only
  std::size_t max_mib = kDefaultLogFileMib;
  std::size_t keep = kDefaultLogFilesKept;
};

struct TargetLevel {
  std::string prefix;
  Level level = Level::info;
};

struct LoggingSettings {
  std::vector<LogOutput> outputs;
  Level root_level = Level::info;
  std::vector<TargetLevel> targets;
  std::string pattern{kDefaultPattern};
};

// The logger the facade writes through; immutable once installed.
struct ActiveLogger {
  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks;
  Level root_level = Level::info;
  std::vector<TargetLevel> rules;  // longest prefix first
  Level level_for(std::string_view target) const;
};

// Reads the settings text; `origin` names the source in error messages.
Expected<LoggingSettings> parse_logging_settings(std::string_view yaml_text, std::string_view origin);

// Opens the outputs and installs them. Returns the error text on failure,
// in which case nothing is installed.
std::optional<std::string> init_logging(const LoggingSettings& settings);
std::optional<std::string> init_logging_from_file(const std::string& path);

void install_logger(std::shared_ptr<const ActiveLogger> logger);
// Back to discarding every line (tests and shutdown).
void uninstall_logger();
bool installed();
void flush();

}  // namespace velmoran::log

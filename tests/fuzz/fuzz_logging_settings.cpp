// libFuzzer target of the logging settings (the YAML of settings/logging.yaml):
// the text is read; settings that read are checked, their target rules are
// matched as the installed logger would, and their pattern formats a line
// into memory the way the outputs would (no file is opened).
#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "utils/logging_setup.h"

namespace {

using velmoran::fuzz::broken;
namespace log = velmoran::log;

void check(const log::LoggingSettings& settings) {
  if (settings.outputs.empty()) broken("logging settings without an output");
  for (const auto& output : settings.outputs) {
    if (output.kind == log::LogOutput::Kind::file && output.path.empty()) broken("a file output without a path");
  }
  log::ActiveLogger logger;
  logger.root_level = settings.root_level;
  logger.rules = settings.targets;
  std::stable_sort(logger.rules.begin(), logger.rules.end(),
                   [](const auto& a, const auto& b) { return a.prefix.size() > b.prefix.size(); });
  for (const auto& rule : settings.targets) {
    // A rule's own target is covered by it or by a longer rule that also matches.
    const log::Level level = logger.level_for(rule.prefix);
    const bool own = std::any_of(settings.targets.begin(), settings.targets.end(), [&](const auto& other) {
      return other.level == level && rule.prefix.starts_with(other.prefix) && other.prefix.size() >= rule.prefix.size();
    });
    if (!own) broken("a target rule does not decide its own target");
  }
  (void)logger.level_for("velmoran::modules::tiled");

  spdlog::pattern_formatter formatter(settings.pattern);
  spdlog::details::log_msg message("velmoran::fuzz", spdlog::level::info, "a line of the fuzz run");
  spdlog::memory_buf_t line;
  formatter.format(message, line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto settings = log::parse_logging_settings(text, "fuzz.yaml");
  if (settings) check(*settings);
  return 0;
}

#include "utils/log.h"

#include "utils/logging_setup.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/sink.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>

namespace velmoran::log {

namespace {

// The installed outputs; null until logging is set up, so every line is dropped.
std::atomic<std::shared_ptr<const ActiveLogger>> g_logger;

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::trace: return spdlog::level::trace;
    case Level::debug: return spdlog::level::debug;
    case Level::info: return spdlog::level::info;
    case Level::warn: return spdlog::level::warn;
    case Level::error: return spdlog::level::err;
    case Level::off: return spdlog::level::off;
  }
  return spdlog::level::off;
}

// An output that can no longer be written (a full disk, a removed device, a
// closed pipe) loses its lines; it must not take the server or the other
// outputs with it. The first such failure is told on standard error.
template <class F>
void guarded(F&& use_sink) noexcept {
  try {
    use_sink();
  } catch (const std::exception& e) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) std::fprintf(stderr, "a log output failed, its lines are lost: %s\n", e.what());
  } catch (...) {
  }
}

}  // namespace

Level ActiveLogger::level_for(std::string_view target) const {
  // Rules are sorted longest first, so the first match is the longest prefix.
  for (const auto& rule : rules) {
    if (target.substr(0, rule.prefix.size()) == rule.prefix) return rule.level;
  }
  return root_level;
}

void install_logger(std::shared_ptr<const ActiveLogger> logger) { g_logger.store(std::move(logger)); }

void uninstall_logger() {
  flush();
  g_logger.store(nullptr);
}

bool installed() { return g_logger.load() != nullptr; }

void flush() {
  auto logger = g_logger.load();
  if (!logger) return;
  for (const auto& sink : logger->sinks) guarded([&] { sink->flush(); });
}

bool enabled(std::string_view target, Level level) {
  if (level == Level::off) return false;
  auto logger = g_logger.load();
  if (!logger) return false;
  return level >= logger->level_for(target);
}

void write(std::string_view target, Level level, std::string_view message) {
  auto logger = g_logger.load();
  if (!logger) return;
  spdlog::details::log_msg msg(spdlog::string_view_t(target.data(), target.size()), to_spdlog(level),
                               spdlog::string_view_t(message.data(), message.size()));
  for (const auto& sink : logger->sinks) {
    guarded([&] {
      sink->log(msg);
      // Lines reach the file at once, so a crash or a kill loses nothing already logged.
      sink->flush();
    });
  }
}

}  // namespace velmoran::log

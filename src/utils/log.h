#pragma once
// The server's logging facade. Every line has a level and a target, the
// module path of the code that writes it ("velmoran::modules::network::relay").
// Until logging is set up (and for the whole run with --stdout) lines are discarded.
//
//   VLOG_INFO("velmoran", "[STARTUP] Server started, load configuration..");
//   VLOG_WARN(kLogTarget, "Update took: {} ms", ms);
#include <fmt/format.h>

#include <string>
#include <string_view>

namespace velmoran::log {

enum class Level { trace = 0, debug = 1, info = 2, warn = 3, error = 4, off = 5 };

// True when a line of this level and target reaches at least one output.
bool enabled(std::string_view target, Level level);
// Writes one line; the caller has checked enabled().
void write(std::string_view target, Level level, std::string_view message);

template <class... Args>
void emit(std::string_view target, Level level, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(target, level)) write(target, level, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace velmoran::log

#define VLOG_TRACE(target, ...) ::velmoran::log::emit(target, ::velmoran::log::Level::trace, __VA_ARGS__)
#define VLOG_DEBUG(target, ...) ::velmoran::log::emit(target, ::velmoran::log::Level::debug, __VA_ARGS__)
#define VLOG_INFO(target, ...) ::velmoran::log::emit(target, ::velmoran::log::Level::info, __VA_ARGS__)
#define VLOG_WARN(target, ...) ::velmoran::log::emit(target, ::velmoran::log::Level::warn, __VA_ARGS__)
#define VLOG_ERROR(target, ...) ::velmoran::log::emit(target, ::velmoran::log::Level::error, __VA_ARGS__)

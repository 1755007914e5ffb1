#pragma once
// Fatal errors. `panic` stops the process after reporting where and why; the
// panic hook sends every such report (and uncaught exceptions and fatal
// signals on any thread) to the log at error level under the target "panic":
//
//   thread 'main' panicked at 'Can't find a map file.': src/app/startup.cpp:120
//   stack backtrace:
//      0: ...
//
// Without the hook (before logging is set up, or with --stdout) the report
// goes to standard error.
#include <source_location>
#include <string>
#include <string_view>

namespace velmoran {

inline constexpr std::string_view kPanicLogTarget = "panic";

// Installs the terminate handler and the fatal-signal handlers
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) that report into the log.
void install_panic_hook();
bool panic_hook_installed();

// "thread '<name>' panicked at '<message>': <file>:<line>"
std::string panic_headline(std::string_view message, std::string_view file, unsigned line);

// Writes the report (headline and backtrace) without stopping.
void report_panic(std::string_view message, std::source_location where = std::source_location::current());

// Reports, flushes the log and ends the process with a failure status.
[[noreturn]] void panic(std::string_view message, std::source_location where = std::source_location::current());

// The status a panic ends the process with.
inline constexpr int kPanicExitStatus = 1;

}  // namespace velmoran

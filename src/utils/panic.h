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
#include <cstddef>
#include <source_location>
#include <string>
#include <string_view>

namespace velmoran {

inline constexpr std::string_view kPanicLogTarget = "panic";

// Installs the terminate handler and the fatal-signal handlers
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) that report into the log, and a
// signal stack for the calling thread (see ThreadSignalStack).
void install_panic_hook();

// A stack of the calling thread's own on which the fatal-signal handlers run,
// so that a stack overflow on that thread can still be reported. It serves the
// thread while this object lives and is released with it; hold one for the
// whole life of a thread (spawn_named_thread does, for every thread it starts).
// Without one, an overflow ends the process with no report.
class ThreadSignalStack {
 public:
  ThreadSignalStack();
  ~ThreadSignalStack();
  ThreadSignalStack(const ThreadSignalStack&) = delete;
  ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

 private:
  void* memory_ = nullptr;  // a guard page, then the stack
  std::size_t size_ = 0;
};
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

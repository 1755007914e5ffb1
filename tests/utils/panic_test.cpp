#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "utils/log.h"
#include "utils/logging_setup.h"
#include "utils/named_thread.h"
#include "utils/panic.h"
#include "utils/thread_name.h"
#include "support/stack_overflow.h"

namespace velmoran {
namespace panic_cases {

namespace fs = std::filesystem;

// The death-test child is a new process, so the name cannot hold the process id.
std::string log_file(const std::string& name) {
  return (fs::temp_directory_path() / ("velmoran_panic_test_" + std::to_string(::getuid()) + "_" + name + ".log")).string();
}

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs in the death-test child: logging to `path`, then the hook.
void set_up_logging(const std::string& path) {
  auto settings = log::parse_logging_settings("outputs:\n  - kind: file\n    path: " + path + "\npattern: \"%l|%n|%v\"\n", "t");
  if (!settings || log::init_logging(*settings)) std::abort();
  install_panic_hook();
}

TEST(PanicTest, HeadlineNamesThreadMessageAndPlace) {
  EXPECT_EQ(panic_headline("boom", "/work/x/src/app/startup.cpp", 12),
            "thread 'main' panicked at 'boom': src/app/startup.cpp:12");
  std::string from_thread;
  std::thread([&] { from_thread = panic_headline("m", "f.cpp", 1); }).join();
  EXPECT_EQ(from_thread, "thread 'unnamed' panicked at 'm': f.cpp:1");
  spawn_named_thread("announcement", [&] { from_thread = panic_headline("m", "f.cpp", 1); }).join();
  EXPECT_EQ(from_thread, "thread 'announcement' panicked at 'm': f.cpp:1");
}

using PanicDeathTest = ::testing::Test;

using velmoran::testing::overflow_stack;

struct DeathCase {
  const char* name;
  std::function<void()> crash;
  const char* expected;
};

TEST(PanicDeathTest, ReportsReachTheLogAndEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const DeathCase cases[] = {
      {"panic", [] { panic("Can't find a map file."); },
       "error|panic|thread 'main' panicked at 'Can't find a map file.': tests/utils/panic_test.cpp:"},
      {"panic on a named thread",
       [] { spawn_named_thread("backend_connection_client", [] { panic("lost"); }).join(); },
       "error|panic|thread 'backend_connection_client' panicked at 'lost'"},
      {"stack overflow on the main thread", [] { overflow_stack(0); },
       "error|panic|thread 'main' panicked at 'fatal signal SIGSEGV"},
      {"stack overflow on a named thread",
       [] { spawn_named_thread("announcement", [] { overflow_stack(0); }).join(); },
       "error|panic|thread 'announcement' panicked at 'fatal signal SIGSEGV"},
      // The first thread's signal stack is gone with it; the second has its own.
      {"stack overflow on a named thread after another ended",
       [] {
         spawn_named_thread("first", [] {}).join();
         spawn_named_thread("second", [] { overflow_stack(0); }).join();
       },
       "error|panic|thread 'second' panicked at 'fatal signal SIGSEGV"},
      {"uncaught exception", [] { std::thread([] { throw std::runtime_error("bad thing"); }).join(); },
       "error|panic|thread 'unnamed' panicked at 'uncaught exception: bad thing'"},
      {"fatal signal", [] { std::raise(SIGSEGV); }, "panicked at 'fatal signal SIGSEGV"},
      {"abort", [] { std::abort(); }, "panicked at 'fatal signal SIGABRT"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = log_file(std::to_string(index++));
    fs::remove(path);
    EXPECT_EXIT(
        {
          set_up_logging(path);
          c.crash();
        },
        ::testing::ExitedWithCode(kPanicExitStatus), "");
    const std::string text = read(path);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_NE(text.find("stack backtrace:"), std::string::npos) << text;
    fs::remove(path);
  }
}

// The program exports no symbols: its own functions are named from its symbol
// table, demangled, with the place within them.
TEST(PanicDeathTest, TheBacktraceNamesTheProgramsOwnFunctions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = log_file("names");
  fs::remove(path);
  EXPECT_EXIT(
      {
        set_up_logging(path);
        panic("named");
      },
      ::testing::ExitedWithCode(kPanicExitStatus), "");
  const std::string text = read(path);
  const auto trace = text.find("stack backtrace:");
  ASSERT_NE(trace, std::string::npos) << text;
  EXPECT_NE(text.find("0: ", trace), std::string::npos) << text;
  EXPECT_NE(text.find("(velmoran::panic_cases::PanicDeathTest_TheBacktraceNamesTheProgramsOwnFunctions_Test::"
                      "TestBody()+0x",
                      trace),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("(main+0x", trace), std::string::npos) << text;
  fs::remove(path);
}

TEST(PanicDeathTest, WithoutTheHookTheReportGoesToStderr) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(panic("no logger"), ::testing::ExitedWithCode(kPanicExitStatus),
              "thread 'main' panicked at 'no logger'");
}

TEST(ThreadNameTest, LongNamesAreCutForTheSystemOnly) {
  std::string full;
  char os_name[32] = {};
  spawn_named_thread("velmoran-runtime-long", [&] {
    full = current_thread_name();
    pthread_getname_np(pthread_self(), os_name, sizeof os_name);
  }).join();
  EXPECT_EQ(full, "velmoran-runtime-long");
  EXPECT_EQ(std::string(os_name), "velmoran-runtim");
}

}  // namespace panic_cases
}  // namespace velmoran

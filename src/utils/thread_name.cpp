#include "utils/thread_name.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>

namespace velmoran {

namespace {

thread_local std::string t_name;

// A thread that was never named carries its creator's name, which in the end
// comes from the process's first thread.
const std::string& process_thread_name() {
  static const std::string name = [] {
    std::ifstream in("/proc/self/comm");
    std::string line;
    std::getline(in, line);
    return line;
  }();
  return name;
}

}  // namespace

void set_current_thread_name(std::string_view name) {
  t_name.assign(name);
  std::string os_name(name.substr(0, kOsThreadNameLimit));
  pthread_setname_np(pthread_self(), os_name.c_str());
}

std::string current_thread_name() {
  if (!t_name.empty()) return t_name;
  if (static_cast<pid_t>(syscall(SYS_gettid)) == getpid()) return "main";
  char buffer[32] = {};
  if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0 || buffer[0] == '\0') return "unnamed";
  if (process_thread_name() == buffer) return "unnamed";
  return buffer;
}

}  // namespace velmoran

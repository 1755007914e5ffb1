#include "core/gameworld/termination.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "utils/log.h"
#include "utils/named_thread.h"

namespace velmoran::core::gameworld {
namespace {

constexpr std::string_view kLogTarget = "velmoran::core::gameworld";

sigset_t termination_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void block_termination_signals() {
  const sigset_t set = termination_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

const char* termination_signal_name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "another signal";
  }
}

void start_termination_signal_waiter(TerminationRequest request) {
  std::thread waiter = spawn_named_thread("signal_waiter", [request] {
    const sigset_t set = termination_signals();
    // One stop is enough: a second signal stays pending and ends the process
    // once the loop restores the default action and unblocks it.
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    VLOG_INFO(kLogTarget, "Received {}, stopping the server", termination_signal_name(signal));
    request.request(signal);
  });
  waiter.detach();
}

void end_process_by_signal(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  // Only reached when the signal could not end the process.
  std::_Exit(128 + signal);
}

}  // namespace velmoran::core::gameworld

#include "core/gameworld/termination.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "core/gameworld/log_target.h"
#include "utils/log.h"
#include "utils/logging_setup.h"
#include "utils/named_thread.h"

namespace velmoran::core::gameworld {

namespace {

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
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    VLOG_INFO(kLogTarget, "Received {}, stopping the server", termination_signal_name(signal));
    request.request(signal);
    // A second signal while the server stops (a long start-up, a slow drain)
    // is the operator insisting: the process ends at once, by that signal.
    int again = 0;
    while (sigwait(&set, &again) != 0) {
    }
    VLOG_WARN(kLogTarget, "Received {} again, stopping at once", termination_signal_name(again));
    log::flush();
    end_process_by_signal(again);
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

#include <csignal>

#include "app/startup.h"
#include "core/gameworld/termination.h"
#include "utils/allocation_count.h"

int main(int argc, char** argv) {
  // A write to a pipe or socket whose reader has gone (`velmoran-server | head
  // -n 1`, a client that disconnected) must fail with EPIPE where it happens,
  // not end the whole server silently with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  velmoran::utils::release_free_memory_promptly();
  // Before any thread starts, so that every thread inherits the mask and a
  // stop request reaches only the waiter thread (run_server starts it).
  velmoran::core::gameworld::block_termination_signals();
  return velmoran::app::run_server(argc, argv);
}

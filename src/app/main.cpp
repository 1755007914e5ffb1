#include <csignal>

#include "app/startup.h"

int main(int argc, char** argv) {
  // A write to a pipe or socket whose reader has gone (`velmoran-server | head
  // -n 1`, a client that disconnected) must fail with EPIPE where it happens,
  // not end the whole server silently with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  return velmoran::app::run_server(argc, argv);
}

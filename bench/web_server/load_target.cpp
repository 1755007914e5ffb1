// The web server alone on a port, for load tests (http_load.sh):
//   web_server_load_target <port> <seconds>
// serves until the time is up, then exits.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "async_runtime/runtime.h"
#include "sharedio/app.h"
#include "web_server/router.h"
#include "web_server/web_server_target.h"

// Builds the web state and router around one port and starts serving on the runtime's handle,
// while the main thread only waits. The channel's sender moves into the state; its receiving end
// stays here, unread, until the program ends.
int main(int argc, char** argv) {
  using namespace velmoran;
  // Text that is no number gives 0, and the cast wraps larger values: 70000 becomes 4464.
  const auto port = static_cast<std::uint16_t>(argc > 1 ? std::atoi(argv[1]) : 18081);
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  RuntimeThread runtime = start_async_runtime();
  auto channel = async::unbounded_channel<modules::network::ClientConnection>();
  auto state = std::make_shared<const web_server::WebStateHandle>(
      web_server::bench::bench_state(port, std::move(channel.sender)));
  auto router = sharedio::apply_web_defaults(web_server::build_router(state, {0, 0}, true));
  auto task = sharedio::start_web_server(runtime.handle, "HTTP", port, std::move(router));
  if (!task.wait_bound()) {
    std::cerr << "could not bind port " << port << "\n";
    return 1;
  }
  // std::endl flushes, so a script reading a pipe sees this line before the long sleep.
  std::cout << "serving on port " << port << " for " << seconds << " s" << std::endl;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  runtime.stop();
  return 0;
}

#include "utils/named_thread.h"

#include <pthread.h>
#include <sched.h>

#include <string>
#include <system_error>

#include "utils/panic.h"
#include "utils/thread_name.h"

namespace velmoran {

std::thread spawn_named_thread(std::string_view name, std::function<void()> body) {
  if (name.find('\0') != std::string_view::npos) panic("thread name may not contain an interior NUL character");
  std::string owned(name);
  try {
    std::thread thread([owned, body = std::move(body)] {
      // Lets the fatal-signal handlers report a stack overflow on this thread too.
      const ThreadSignalStack signal_stack;
      set_current_thread_name(owned);
      body();
    });
    // Named from here as well, so the name shows as soon as this returns.
    pthread_setname_np(thread.native_handle(), owned.substr(0, kOsThreadNameLimit).c_str());
    return thread;
  } catch (const std::system_error& e) {
    panic(std::string("failed to spawn thread: ") + e.what());
  }
}

void run_as_batch_thread() {
  sched_param param{};
  param.sched_priority = 0;
  (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
}

}  // namespace velmoran

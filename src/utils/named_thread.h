#pragma once
// Operating-system threads for the server's blocking workers (announcement
// sender, backend client, the runtime's owner), each with a name that shows
// in logs, panic reports and system tools. Names longer than 15 bytes are cut
// to 15 for the operating system (see thread_name.h).
#include <functional>
#include <string_view>
#include <thread>

namespace velmoran {

// Starts `body` once on a new thread named `name` and returns its handle
// without joining. The thread has a signal stack of its own for its life, so a
// stack overflow on it is reported like any fatal signal (panic.h). A name
// holding a NUL character, or a thread the system refuses to start, stops the
// process (panic). The handle must be joined or detached: one destroyed still
// joinable ends the process, hence [[nodiscard]].
[[nodiscard]] std::thread spawn_named_thread(std::string_view name, std::function<void()> body);

// Makes the calling thread a batch thread, for a worker that the game thread
// wakes in the middle of a tick: on a core shared by many servers, a thread
// woken that way would otherwise take the core from the game thread at once
// (the scheduler favours a thread that slept), stretching the tick by however
// long the other threads then run. A batch thread waits for the game thread's
// turn to end instead; it still runs at once on an idle core, and its share
// of the CPU is the same. Best effort: where the system refuses, the thread
// runs as before.
void run_as_batch_thread();

}  // namespace velmoran

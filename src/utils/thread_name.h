#pragma once
// Thread names as reports and logs show them.
#include <string>
#include <string_view>

namespace velmoran {

// Linux keeps at most 15 bytes of a thread's name; longer names are cut there
// for the operating system (ps, top, gdb) while the server's own reports keep
// the full name.
inline constexpr std::size_t kOsThreadNameLimit = 15;

// Names the calling thread.
void set_current_thread_name(std::string_view name);

// The calling thread's name: the name it was given, "main" for the process's
// first thread, "unnamed" for any other thread that was never named.
std::string current_thread_name();

}  // namespace velmoran

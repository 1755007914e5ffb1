// Not built into any program: the build's tests compile this file to check
// that dropping the handle of a named thread (which ends the process when the
// handle is destroyed still joinable) is diagnosed by the compiler.
#include "utils/named_thread.h"

void drop_the_handle() { velmoran::spawn_named_thread("dropped", [] {}); }

#pragma once
// The server's functions for map and entity scripts, as the one table the
// script engine registers (core/scripts/context.h). The composition root
// hands it to `set_script_api` before the engine's first use.
#include "core/scripts/context.h"

namespace velmoran::modules::script::api {

// The 31 functions in their registration order.
core::scripts::ScriptApiTable script_api();

}  // namespace velmoran::modules::script::api

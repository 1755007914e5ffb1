#pragma once
// The native-action walk, once per tick: every pending invocation is offered
// to the handler of its name.
#include <chrono>

#include "modules/actions/context.h"
#include "modules/actions/handler.h"
#include "modules/actions/invocations.h"

namespace velmoran::modules::actions {

// How long an entity's empty entry is kept after it was created.
inline constexpr std::chrono::seconds kEmptyEntryLifetime{60};

// The entries are visited by entity index (then generation). For each
// entity's entry: an empty one is removed once more than 60 s have
// passed since it was created (at exactly 60 s it stays). For each pending
// invocation: energy 0 or less removes it without a call; a name the table
// lacks is logged ("[ACTIONS] Unknown action: <name>") and removed; otherwise
// the energy drops by one and the handler's answer keeps (true) or removes
// (false) it. Entries emptied by this walk stay until a later walk. The walk
// does not test whether the owner is alive: the handlers test what they need.
void run_native_actions(ActionInvocations& all, NativeActionTable& table, NativeActionContext& context,
                        std::chrono::steady_clock::time_point now);

}  // namespace velmoran::modules::actions

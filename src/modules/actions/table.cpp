#include "modules/actions/table.h"

#include "modules/actions/health_actions.h"
#include "modules/actions/return_actions.h"
#include "modules/actions/state_actions.h"
#include "modules/actions/trap_actions.h"
#include "modules/actions/skeleton.h"

namespace velmoran::modules::actions {

// One line per built action, in the order of kNativeActionNames; the names
// not listed are not built yet.
NativeActionTable register_native_actions() {
  NativeActionTable table;
  table.add("return", make_action_handler<ReturnAction>());
  table.add("trap", make_action_handler<TrapAction>());
  table.add("aoetrap", make_action_handler<AOETrapAction>());
  table.add("heal", make_action_handler<HealAction>());
  table.add("invisible", make_action_handler<InvisibleAction>());
  table.add("cool", make_action_handler<CoolAction>());
  table.add("time", make_action_handler<TimeAction>());
  return table;
}

}  // namespace velmoran::modules::actions

#include "modules/actions/table.h"

#include "modules/actions/health_actions.h"
#include "modules/actions/skeleton.h"

namespace velmoran::modules::actions {

// One line per built action, in the order of kNativeActionNames; the names
// not listed are not built yet.
NativeActionTable register_native_actions() {
  NativeActionTable table;
  table.add("heal", make_action_handler<HealAction>());
  return table;
}

}  // namespace velmoran::modules::actions

#include "modules/actions/table.h"

#include "modules/actions/buff_actions.h"
#include "modules/actions/drop_actions.h"
#include "modules/actions/health_actions.h"
#include "modules/actions/return_actions.h"
#include "modules/actions/state_actions.h"
#include "modules/actions/trap_actions.h"
#include "modules/actions/skeleton.h"
#include "modules/actions/skin_actions.h"
#include "modules/actions/spawn_actions.h"
#include "modules/actions/teleport_actions.h"
#include "modules/actions/unlock_actions.h"

namespace velmoran::modules::actions {

// One line per action, in the order of kNativeActionNames.
NativeActionTable register_native_actions() {
  NativeActionTable table;
  table.add("damage", make_action_handler<DamageAction>());
  table.add("return", make_action_handler<ReturnAction>());
  table.add("trap", make_action_handler<TrapAction>());
  table.add("aoetrap", make_action_handler<AOETrapAction>());
  table.add("heal", make_action_handler<HealAction>());
  table.add("heal_and_remove_buffs", make_action_handler<HealAndRemoveBuffsAction>());
  table.add("aoe_buff", make_action_handler<AOEBuffAction>());
  table.add("buff", make_action_handler<BuffAction>());
  table.add("random_buff", make_action_handler<RandomBuffAction>());
  table.add("unlock", make_action_handler<UnlockAction>());
  table.add("invisible", make_action_handler<InvisibleAction>());
  table.add("spawn", make_action_handler<SpawnAction>());
  table.add("cool", make_action_handler<CoolAction>());
  table.add("drop", make_action_handler<DropAction>());
  table.add("time", make_action_handler<TimeAction>());
  table.add("set_skin", make_action_handler<SetSkinAction>());
  table.add("random_teleport", make_action_handler<RandomTeleportAction>());
  return table;
}

}  // namespace velmoran::modules::actions

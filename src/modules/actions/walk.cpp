#include "modules/actions/walk.h"

#include "utils/log.h"

namespace velmoran::modules::actions {

void run_native_actions(ActionInvocations& all, NativeActionTable& table, NativeActionContext& context,
                        std::chrono::steady_clock::time_point now) {
  for (auto entry = all.entities.begin(); entry != all.entities.end();) {
    auto& [entity, pending] = *entry;
    if (pending.invocations.empty()) {
      if (now - pending.created_at > kEmptyEntryLifetime) {
        entry = all.entities.erase(entry);
      } else {
        ++entry;
      }
      continue;
    }
    auto& invocations = pending.invocations;
    for (auto it = invocations.begin(); it != invocations.end();) {
      ActionInvocation& invocation = it->second;
      bool keep = false;
      if (invocation.energy > 0) {
        if (NativeActionHandler* handler = table.find(it->first)) {
          invocation.energy -= 1;
          keep = handler->call(it->first, context, entity, invocation);
        } else {
          VLOG_ERROR(kActionsLogTarget, "[ACTIONS] Unknown action: {}", it->first);
        }
      }
      it = keep ? std::next(it) : invocations.erase(it);
    }
    ++entry;
  }
}

}  // namespace velmoran::modules::actions

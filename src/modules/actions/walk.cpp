#include "modules/actions/walk.h"

#include <algorithm>
#include <cstdint>

#include "utils/log.h"

namespace velmoran::modules::actions {

void run_native_actions(ActionInvocations& all, NativeActionTable& table, NativeActionContext& context,
                        std::chrono::steady_clock::time_point now) {
  // The entries are visited by entity index: the handlers then read the
  // storages (indexed by entity) in order instead of at the hash's random
  // places, which keeps the walk in cache.
  auto& order = all.walk_order;
  order.clear();
  for (auto entry = all.entities.begin(); entry != all.entities.end(); ++entry) {
    const ecs::Entity e = entry->first;
    order.emplace_back((std::uint64_t{e.index} << 32) | static_cast<std::uint32_t>(e.generation), entry);
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, entry] : order) {
    auto& [entity, pending] = *entry;
    auto& invocations = pending.invocations;
    if (invocations.empty()) {
      // Erasing an entry leaves the iterators of the others valid.
      if (now - pending.created_at > kEmptyEntryLifetime) all.entities.erase(entry);
      continue;
    }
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
  }
  order.clear();
}

}  // namespace velmoran::modules::actions

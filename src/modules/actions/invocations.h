#pragma once
// Pending native-action calls. A system that wants an action performed does
// not call it: it leaves an `ActionInvocation` for an entity here, and the
// native-action walk performs it later. At most one invocation per action name
// and entity is pending.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::actions {

// What an invocation applies to: the invoking entity, a point, or entities.
struct TargetThis {
  friend constexpr bool operator==(const TargetThis&, const TargetThis&) = default;
};
struct TargetPosition {
  Vec2 point;
  friend constexpr bool operator==(const TargetPosition&, const TargetPosition&) = default;
};
struct TargetEntities {
  std::vector<ecs::Entity> entities;
  friend bool operator==(const TargetEntities&, const TargetEntities&) = default;
};
using ActionTarget = std::variant<TargetThis, TargetPosition, TargetEntities>;

struct ActionInvocation {
  // The argument value the action builds its record from; null is nil.
  std::shared_ptr<const ConfigNode> args;
  ActionTarget target;
  // The item that must be in the active slot (345: none).
  std::uint16_t active_item = 345;
  bool dry_run = false;
  // Runs left; each run takes one.
  std::int32_t energy = 1;
  bool args_changed = true;
};

struct EntityInvocations {
  std::unordered_map<std::string, ActionInvocation> invocations;
  std::chrono::steady_clock::time_point created_at;
};

// World resource.
struct ActionInvocations {
  std::unordered_map<ecs::Entity, EntityInvocations> entries;

  // The invocation of `name` pending for `entity`; when none is, a new one
  // with `args` and `target` (energy 1, no item, no dry run). A pending one
  // keeps its arguments and target.
  ActionInvocation& queue_if_absent(ecs::Entity entity, std::string_view name,
                                    std::shared_ptr<const ConfigNode> args, ActionTarget target) {
    auto [entry, created] = entries.try_emplace(entity);
    if (created) entry->second.created_at = std::chrono::steady_clock::now();
    auto& invocations = entry->second.invocations;
    auto it = invocations.find(std::string(name));
    if (it != invocations.end()) return it->second;
    ActionInvocation invocation;
    invocation.args = std::move(args);
    invocation.target = std::move(target);
    return invocations.emplace(std::string(name), std::move(invocation)).first->second;
  }

  const ActionInvocation* find(ecs::Entity entity, std::string_view name) const {
    auto entry = entries.find(entity);
    if (entry == entries.end()) return nullptr;
    auto it = entry->second.invocations.find(std::string(name));
    return it == entry->second.invocations.end() ? nullptr : &it->second;
  }
};

// Adds `other` to the targets of an invocation owned by `owner`: never the
// owner itself, never twice. A target that was the owner or a point becomes
// the list [owner, other]. True when `other` was added.
inline bool add_target(ActionInvocation& invocation, ecs::Entity owner, ecs::Entity other) {
  if (other == owner) return false;
  if (auto* list = std::get_if<TargetEntities>(&invocation.target)) {
    for (const ecs::Entity e : list->entities) {
      if (e == other) return false;
    }
    list->entities.push_back(other);
    return true;
  }
  invocation.target = TargetEntities{{owner, other}};
  return true;
}

}  // namespace velmoran::modules::actions

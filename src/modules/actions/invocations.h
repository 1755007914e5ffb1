#pragma once
// Pending native-action calls. Systems that want an action performed do not
// call it: they leave an invocation for the invoking entity here, one per
// action name, and the native-action walk performs and removes it.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::actions {

// The target of an invocation: the invoking entity itself, a point, or a set
// of entities (without repeats when built by add_action_target).
struct ActionTargetThis {};
struct ActionTargetPosition {
  Vec2 point;
};
// Up to four entities are held inline: most targets need no allocation.
using ActionTargetList = boost::container::small_vector<ecs::Entity, 4>;
struct ActionTargetEntities {
  ActionTargetList entities;
};
using ActionTarget = std::variant<ActionTargetThis, ActionTargetPosition, ActionTargetEntities>;

inline constexpr std::uint16_t kNoActiveItem = 345;

struct ActionInvocation {
  // The argument value the handler builds its argument record from; null is
  // the empty value. Shared, never changed after reading.
  std::shared_ptr<const ConfigNode> args;
  ActionTarget target;
  // The item that must be in the active slot and is used up when the action
  // is performed; kNoActiveItem for none.
  std::uint16_t active_item = kNoActiveItem;
  // Only check that the action could be performed.
  bool dry_run = false;
  // How many more runs the invocation may take.
  std::int32_t energy = 1;
  // `args` is new (every creator sets it). The handlers key the record they
  // parsed by the argument value itself, so a new value is always read and
  // the same value is never read twice.
  bool args_changed = true;
};

// The pending invocations of one entity, at most one per action name (names
// compared exactly). An entity has a few at a time, so they sit side by side
// in one block that stays with the entity: a walk reads them without chasing
// list nodes, and queuing and finishing them allocates nothing once the block
// has grown (beyond the name itself when it is longer than 15 characters).
// Removing one moves the last into its place, so the order is not kept. A
// reference to an invocation stays valid until the next change of this
// entity's invocations.
class EntityActionMap {
 public:
  using value_type = std::pair<std::string, ActionInvocation>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  bool empty() const noexcept { return entries_.empty(); }
  std::size_t size() const noexcept { return entries_.size(); }
  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }

  iterator find(std::string_view action) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const value_type& e) { return e.first == action; });
  }
  const_iterator find(std::string_view action) const {
    return std::find_if(entries_.begin(), entries_.end(), [&](const value_type& e) { return e.first == action; });
  }
  bool contains(std::string_view action) const { return find(action) != end(); }
  // The pending invocation of `action`; std::out_of_range when there is none.
  ActionInvocation& at(std::string_view action) {
    return const_cast<ActionInvocation&>(std::as_const(*this).at(action));
  }
  const ActionInvocation& at(std::string_view action) const {
    const auto found = find(action);
    if (found == end()) throw std::out_of_range("no pending invocation of that action");
    return found->second;
  }

  // Stores `invocation` under `action`, which must not be pending yet.
  ActionInvocation& add(std::string_view action, ActionInvocation invocation) {
    if (entries_.capacity() == 0) entries_.reserve(kFirstCapacity);
    return entries_.emplace_back(std::string(action), std::move(invocation)).second;
  }
  // Removes the invocation at `at`. The last one takes its place, so the
  // answer (the same position, or end()) names the next one not visited yet.
  iterator erase(const_iterator at) {
    const auto place = at - entries_.cbegin();
    if (place + 1 != static_cast<std::ptrdiff_t>(entries_.size())) entries_[place] = std::move(entries_.back());
    entries_.pop_back();
    return entries_.begin() + place;
  }
  void clear() noexcept { entries_.clear(); }

 private:
  static constexpr std::size_t kFirstCapacity = 4;
  std::vector<value_type> entries_;
};

struct EntityInvocations {
  EntityActionMap invocations;
  std::chrono::steady_clock::time_point created_at;
};

// World resource.
struct ActionInvocations {
  using EntityMap = std::unordered_map<ecs::Entity, EntityInvocations>;
  EntityMap entities;
  // The walk's working memory, kept from tick to tick: the entries in the
  // order it visits them, each with its entity's index and generation, and
  // the room the sorting of that order needs.
  std::vector<std::pair<std::uint64_t, EntityMap::iterator>> walk_order;
  std::vector<std::pair<std::uint64_t, EntityMap::iterator>> walk_sort_room;

  // The entity's pending invocation of `action`, created with `args` and
  // `target` (energy 1, no active item, no dry run) when none is pending; a
  // pending one is returned unchanged and the new data dropped.
  ActionInvocation& queue_if_absent(ecs::Entity entity, std::string_view action,
                                    const std::shared_ptr<const ConfigNode>& args, ActionTarget target) {
    auto [entry, created] = entities.try_emplace(entity);
    if (created) entry->second.created_at = std::chrono::steady_clock::now();
    auto& invocations = entry->second.invocations;
    auto found = invocations.find(action);
    if (found != invocations.end()) return found->second;
    ActionInvocation invocation;
    invocation.args = args;
    invocation.target = std::move(target);
    return invocations.add(action, std::move(invocation));
  }
};

// The queries of the item use: the pending invocation of `action` for
// `entity`, looked up by exact name (letter case counts) and by the entity's
// index and generation, so a reused index never sees its predecessor's.

// True when `entity` has an invocation of `action` pending.
inline bool has_action_invocation(const ActionInvocations& all, ecs::Entity entity, std::string_view action) {
  const auto entry = all.entities.find(entity);
  return entry != all.entities.end() && entry->second.invocations.contains(action);
}

// The pending invocation, or null.
inline const ActionInvocation* get_action_invocation(const ActionInvocations& all, ecs::Entity entity,
                                                     std::string_view action) {
  const auto entry = all.entities.find(entity);
  if (entry == all.entities.end()) return nullptr;
  const auto found = entry->second.invocations.find(action);
  return found == entry->second.invocations.end() ? nullptr : &found->second;
}
inline ActionInvocation* get_action_invocation(ActionInvocations& all, ecs::Entity entity, std::string_view action) {
  return const_cast<ActionInvocation*>(get_action_invocation(std::as_const(all), entity, action));
}

// Removes the pending invocation and hands it over; nothing when none is
// pending. The entity's entry stays, even when it becomes empty.
inline std::optional<ActionInvocation> take_action_invocation(ActionInvocations& all, ecs::Entity entity,
                                                              std::string_view action) {
  const auto entry = all.entities.find(entity);
  if (entry == all.entities.end()) return std::nullopt;
  auto& invocations = entry->second.invocations;
  const auto found = invocations.find(action);
  if (found == invocations.end()) return std::nullopt;
  std::optional<ActionInvocation> taken(std::move(found->second));
  invocations.erase(found);
  return taken;
}

// Stores `invocation` as the entity's pending invocation of `action`,
// replacing one already pending, and returns the stored one.
inline ActionInvocation& queue_action_invocation(ActionInvocations& all, ecs::Entity entity, std::string_view action,
                                                 ActionInvocation invocation) {
  auto [entry, created] = all.entities.try_emplace(entity);
  if (created) entry->second.created_at = std::chrono::steady_clock::now();
  auto& invocations = entry->second.invocations;
  const auto found = invocations.find(action);
  if (found != invocations.end()) return found->second = std::move(invocation);
  return invocations.add(action, std::move(invocation));
}

// Adds `target` to the targets of an invocation owned by `owner`: never the
// owner itself, never twice. A target of the owner itself or of a point
// becomes [owner, target]. True when the target was added.
inline bool add_action_target(ActionInvocation& invocation, ecs::Entity owner, ecs::Entity target) {
  if (target == owner) return false;
  if (auto* list = std::get_if<ActionTargetEntities>(&invocation.target)) {
    for (const ecs::Entity& e : list->entities) {
      if (e == target) return false;
    }
    list->entities.push_back(target);
    return true;
  }
  invocation.target = ActionTargetEntities{{owner, target}};
  return true;
}

}  // namespace velmoran::modules::actions

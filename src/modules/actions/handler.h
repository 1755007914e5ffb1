#pragma once
// The native-action table: each action name with its handler. A handler is
// called by the walk (walk.h) with the invocation pending under its name and
// answers whether the invocation stays pending (true) or is finished (false).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ecs/entity.h"
#include "modules/actions/context.h"
#include "modules/actions/invocations.h"
#include "utils/text_hash.h"

namespace velmoran::modules::actions {

inline constexpr std::string_view kActionsLogTarget = "velmoran::modules::actions::system";

class NativeActionHandler {
 public:
  virtual ~NativeActionHandler() = default;
  // `name` is the name the invocation is pending under, `entity` its owner.
  virtual bool call(std::string_view name, NativeActionContext& context, ecs::Entity entity,
                    ActionInvocation& invocation) = 0;
};

// Names match exactly (letter case counts); the table keeps the order in
// which the handlers were added.
class NativeActionTable {
 public:
  // False (and nothing added) when the name is taken.
  bool add(std::string name, std::unique_ptr<NativeActionHandler> handler) {
    if (index_.contains(name)) return false;
    index_.emplace(name, entries_.size());
    entries_.emplace_back(std::move(name), std::move(handler));
    return true;
  }
  NativeActionHandler* find(std::string_view name) const {
    const auto found = index_.find(name);
    return found == index_.end() ? nullptr : entries_[found->second].second.get();
  }
  std::vector<std::string_view> names() const {
    std::vector<std::string_view> out;
    out.reserve(entries_.size());
    for (const auto& entry : entries_) out.emplace_back(entry.first);
    return out;
  }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::string, std::unique_ptr<NativeActionHandler>>> entries_;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> index_;
};

// The three kinds of target, in ActionTarget's order.
enum class TargetKind : std::uint8_t { This = 0, Position = 1, Entities = 2 };
inline TargetKind target_kind(const ActionTarget& target) { return static_cast<TargetKind>(target.index()); }
std::string_view target_kind_name(TargetKind kind);

// Which targets an action accepts.
struct TargetSupport {
  bool self = false;
  bool position = false;
  bool entities = false;
  constexpr bool accepts(TargetKind kind) const {
    switch (kind) {
      case TargetKind::This: return self;
      case TargetKind::Position: return position;
      case TargetKind::Entities: return entities;
    }
    return false;
  }
};

// Debug forms for the log lines: the argument value as JSON ("nil" for the
// empty value) and the invocation as "ActionInvocation { args: ..., target:
// ..., active_item: ..., dry_run: ..., energy: ... }".
std::string args_debug(const std::shared_ptr<const ConfigNode>& args);
std::string invocation_debug(const ActionInvocation& invocation);

}  // namespace velmoran::modules::actions

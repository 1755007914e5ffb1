#pragma once
// The native-action table: each action name with its handler. A handler is
// called by the walk (walk.h) with the invocation pending under its name and
// answers whether the invocation stays pending (true) or is finished (false).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ecs/entity.h"
#include "modules/actions/context.h"
#include "modules/actions/invocations.h"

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
// which the handlers were added. A look-up costs a few letters' arithmetic
// and one comparison of the name: the walk makes one per invocation.
class NativeActionTable {
 public:
  // False (and nothing added) when the name is taken.
  bool add(std::string name, std::unique_ptr<NativeActionHandler> handler) {
    if (slot_of(name) != nullptr) return false;
    entries_.emplace_back(std::move(name), std::move(handler));
    rebuild_slots();
    return true;
  }
  NativeActionHandler* find(std::string_view name) const {
    const std::uint32_t* slot = slot_of(name);
    return slot == nullptr ? nullptr : entries_[*slot].second.get();
  }
  std::vector<std::string_view> names() const {
    std::vector<std::string_view> out;
    out.reserve(entries_.size());
    for (const auto& entry : entries_) out.emplace_back(entry.first);
    return out;
  }
  std::size_t size() const { return entries_.size(); }

 private:
  static constexpr std::uint32_t kFree = UINT32_MAX;

  // The length and three letters, mixed: enough to spread the action names.
  static std::size_t name_hash(std::string_view name) {
    std::uint64_t h = name.size();
    if (!name.empty()) {
      h = h * 131 + static_cast<unsigned char>(name.front());
      h = h * 131 + static_cast<unsigned char>(name[name.size() / 2]);
      h = h * 131 + static_cast<unsigned char>(name.back());
    }
    return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ULL) >> 32);
  }
  // The slot holding the entry of `name`, or null. Open addressing: at least
  // a quarter of the slots stay free, so a probe ends soon.
  const std::uint32_t* slot_of(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = name_hash(name) & mask;; at = (at + 1) & mask) {
      const std::uint32_t entry = slots_[at];
      if (entry == kFree) return nullptr;
      if (entries_[entry].first == name) return &slots_[at];
    }
  }
  void rebuild_slots() {
    std::size_t count = 16;
    while (count < 4 * entries_.size()) count *= 2;
    slots_.assign(count, kFree);
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
      std::size_t at = name_hash(entries_[i].first) & (count - 1);
      while (slots_[at] != kFree) at = (at + 1) & (count - 1);
      slots_[at] = i;
    }
  }

  std::vector<std::pair<std::string, std::unique_ptr<NativeActionHandler>>> entries_;
  // Index into entries_ per slot, kFree for none.
  std::vector<std::uint32_t> slots_;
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

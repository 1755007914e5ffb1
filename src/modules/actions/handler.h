#pragma once
// The native-action table: each action name with its handler. A handler is
// called by the walk (walk.h) with the invocation pending under its name and
// answers whether the invocation stays pending (true) or is finished (false).
#include <cstdint>
#include <cstring>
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
// which the handlers were added. The walk makes one look-up per invocation,
// so a look-up reads the name in a few words, compares those with the ones
// kept for each name, and makes no call.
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
    const Slot* slot = slot_of(name);
    return slot == nullptr ? nullptr : entries_[slot->entry].second.get();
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

  // A name read as its length and two words that together hold every letter
  // of a name of up to 16 (the first and the last 8, 4 or fewer letters, which
  // overlap when the name is shorter than both together); equal keys are
  // equal names up to that length, beyond it the middle is compared as well.
  struct Key {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::size_t size = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  template <class Word>
  static std::uint64_t load(const char* at) {
    Word w;
    std::memcpy(&w, at, sizeof w);
    return w;
  }
  static Key key_of(std::string_view name) {
    const char* at = name.data();
    const std::size_t n = name.size();
    if (n >= 8) return {load<std::uint64_t>(at), load<std::uint64_t>(at + n - 8), n};
    if (n >= 4) return {load<std::uint32_t>(at), load<std::uint32_t>(at + n - 4), n};
    if (n == 0) return {};
    const auto letter = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(at[i])}; };
    return {letter(0) | letter(n / 2) << 8 | letter(n - 1) << 16, 0, n};
  }
  // The top bits of a multiplicative hash, as many as the slots need.
  std::size_t slot_index(const Key& key) const {
    const std::uint64_t h = (key.head ^ (key.tail * 0xC2B2AE3D27D4EB4FULL) ^ key.size) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h >> shift_);
  }

  struct Slot {
    Key key;
    std::uint32_t entry = kFree;  // index into entries_
  };
  // The slot of `name`, or null. Open addressing: at least three quarters of
  // the slots stay free, so a probe ends soon.
  [[gnu::always_inline]] const Slot* slot_of(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    const Key key = key_of(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = slot_index(key);; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.entry == kFree) return nullptr;
      if (slot.key == key && (key.size <= 16 || same_middle(slot, name))) return &slot;
    }
  }
  [[gnu::noinline]] bool same_middle(const Slot& slot, std::string_view name) const {
    return entries_[slot.entry].first == name;
  }
  void rebuild_slots() {
    std::size_t count = 16;
    shift_ = 60;
    while (count < 4 * entries_.size()) {
      count *= 2;
      --shift_;
    }
    slots_.assign(count, Slot{});
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
      const Key key = key_of(entries_[i].first);
      std::size_t at = slot_index(key);
      while (slots_[at].entry != kFree) at = (at + 1) & (count - 1);
      slots_[at] = Slot{key, i};
    }
  }

  std::vector<std::pair<std::string, std::unique_ptr<NativeActionHandler>>> entries_;
  std::vector<Slot> slots_;
  unsigned shift_ = 60;  // 64 less the bits of a slot index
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

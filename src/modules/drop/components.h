#pragma once
// Items lying in the world and the events that put them there. Whoever wants
// items to fall writes a DropEvent (a stack at a place) or a
// DropFromEntityEvent (a stack at an entity); the drop system turns each
// tick's events into item entities, one per resulting stack.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/inventory/item_kinds.h"
#include "modules/inventory/item_stack.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::drop {

struct Vec2f {
  float x = 0.0f;
  float y = 0.0f;
};

// A stack to drop at `position`, moving along `direction`.
struct DropEvent {
  inventory::ItemStack stack;
  ecs::Entity entity;  // where the items come from
  Vec2f position;
  Vec2f direction;
};

// A stack to drop at `entity`'s position; `position` is used only when the
// entity is gone or has no transform.
struct DropFromEntityEvent {
  inventory::ItemStack stack;
  ecs::Entity entity;
  Vec2f position;
  Vec2f direction;
};

// One lying item: the stack it stands for. The three replicated fields go out
// as DropComponentRepl {1 item_type, 2 item_count, 3 lock_hash}.
struct DropComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::string uuid;
  ReplicatedField<std::optional<std::string>> lock_hash{std::nullopt, false, true};
  std::optional<std::string> source;
  ReplicatedField<std::uint32_t> item_count{0, false, true};  // low 32 bits of the stack's count
  double drop_time = 0.0;                                       // Time total when dropped
  ReplicatedField<inventory::ItemType> item_type{inventory::item::Sword, false, true};
  std::uint32_t durability = 0;
  bool collected = false;  // taken by a pick-up; never taken twice
};

// When items of rate-limited kinds last dropped. A kind is rate-limited when
// it has an interval; nothing fills the intervals by default.
struct DropRateManager {
  std::map<inventory::ItemType, double> last_drop_time;
  std::map<inventory::ItemType, double> interval;
};

}  // namespace velmoran::modules::drop

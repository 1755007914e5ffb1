/*
 * Collects the kinds declared in the header's gadgets namespace into the family's rows, and
 * defines the fix step that gadgets::kBall points to.
 */
#include "entities/gadgets.h"

#include <cstdint>
#include <optional>

#include "modules/inventory/item_kinds.h"

namespace velmoran::entities {
namespace {

constexpr prefab::PrefabEntry kGadgetEntries[] = {
    prefab::entry<gadgets::kScaffold>(),         prefab::entry<gadgets::kPortal>(),
    prefab::entry<gadgets::kBall>(),             prefab::entry<gadgets::kScriptableEntity>(),
    prefab::entry<gadgets::kCircleOfReturn>(),
};
static_assert(prefab::rows_make(kGadgetEntries, families::kGadgets),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

// Taking the component by type works because BallSet holds exactly one DropComponent. The
// durability of -1 is stored unsigned as 4294967295.
void fix_ball_drop(BallBundle& bundle) {
  auto& drop = std::get<modules::drop::DropComponent>(bundle);
  // Starting from a fresh component discards whatever the bundle's drop held before, so a field
  // not set below has its default value.
  drop = modules::drop::DropComponent{};
  drop.uuid.clear();
  drop.lock_hash.value = std::nullopt;
  drop.source = std::nullopt;
  drop.item_count.value = 1;
  drop.drop_time = 0.0;
  drop.item_type.value = modules::inventory::item::Ball;
  // The lying item keeps the stack's signed durability in its bits: -1, none.
  drop.durability = static_cast<std::uint32_t>(-1);
  drop.collected = false;
  prefab::fresh(drop.lock_hash);
  prefab::fresh(drop.item_count);
  prefab::fresh(drop.item_type);
}

std::span<const prefab::PrefabEntry> gadget_prefabs() { return kGadgetEntries; }

}  // namespace velmoran::entities

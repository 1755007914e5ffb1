#include "modules/inventory/systems/break_handler.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/argconfig/config.h"
#include "core/gameworld/system_registry.h"
#include "modules/inventory/systems/inventory_world.h"
#include "modules/inventory/systems/module.h"

namespace velmoran::modules::inventory {
namespace break_handler_cases {

using testing::InventoryWorld;
using testing::stack;

// Slot index -> kind of the slots that hold a stack.
std::map<std::size_t, ItemType> kinds(const Grid& grid) {
  std::map<std::size_t, ItemType> out;
  for (std::size_t i = 0; i < grid.slots.size(); ++i) {
    if (grid.slots[i].stack) out[i] = grid.slots[i].stack->kind();
  }
  return out;
}

TEST(BreakHandler, TheLowestStackOfTheKindTakesTheEmptiedPlace) {
  struct Case {
    const char* name;
    std::map<std::size_t, ItemType> before;
    BrokenSlot broken;
    ItemType kind;
    std::map<std::size_t, ItemType> after;
    bool into_shield;
  };
  const ItemType S = item::Sword;
  const ItemType L = item::Log;
  const ItemType H = item::SimpleShield;
  const std::vector<Case> cases = {
      {"sword in slot 2, swords in 7 and 12", {{7, S}, {12, S}}, BrokenSlot::grid(2), S, {{2, S}, {12, S}}, false},
      {"slot refilled before the handler ran", {{2, L}, {7, S}}, BrokenSlot::grid(2), S, {{2, L}, {7, S}}, false},
      {"no other stack of the kind", {{7, L}}, BrokenSlot::grid(2), S, {{7, L}}, false},
      {"index beyond the grid", {{7, S}}, BrokenSlot::grid(45), S, {{7, S}}, false},
      {"shield from slot 30", {{30, H}, {40, H}}, BrokenSlot::shield(), H, {{40, H}}, true},
  };
  for (const Case& c : cases) {
    InventoryWorld w;
    BreakItemHandlerSystem system;
    system.run(w.world);  // registers its reader
    const auto p = w.player();
    InventoryComponent& inv = w.inventory(p);
    for (const auto& [index, kind] : c.before) inv.grid.slots[index].stack = stack(kind, 1);
    w.world.fetch_mut<ecs::EventChannel<BreakItemEvent>>().write(BreakItemEvent{c.broken, p, c.kind});
    system.run(w.world);
    EXPECT_EQ(kinds(inv.grid), c.after) << c.name;
    EXPECT_EQ(inv.shield_slot.value.stack.has_value(), c.into_shield) << c.name;
    EXPECT_EQ(inv.shield_slot.dirty && inv.shield_slot.is_setted, c.into_shield) << c.name;
    const bool moved = kinds(inv.grid) != c.before;
    EXPECT_EQ(inv.grid.is_dirty, moved) << c.name;
  }
}

TEST(BreakHandler, AnOccupiedShieldSlotAndMissingPlayersAreSkipped) {
  InventoryWorld w;
  BreakItemHandlerSystem system;
  system.run(w.world);
  const auto p = w.player();
  const ecs::Entity gone = w.player();
  w.world.delete_entity(gone);
  w.world.maintain();
  InventoryComponent& inv = w.inventory(p);
  inv.shield_slot.value.stack = stack(item::SimpleShield, 1);
  inv.grid.slots[5].stack = stack(item::SimpleShield, 1);
  auto& channel = w.world.fetch_mut<ecs::EventChannel<BreakItemEvent>>();
  channel.write(BreakItemEvent{BrokenSlot::shield(), p, item::SimpleShield});
  channel.write(BreakItemEvent{BrokenSlot::grid(0), gone, item::SimpleShield});
  system.run(w.world);
  EXPECT_TRUE(inv.grid.slots[5].stack);
  EXPECT_FALSE(inv.grid.is_dirty);
}

// The handler as the inventory module hands it to the dispatcher: an item
// worn out in the hand or on the shield slot is replaced in the next tick.
TEST(BreakHandler, TheInventoryModuleRunsItForBrokenSwordsAndShields) {
  struct Case {
    const char* name;
    BrokenSlot broken;
    ItemType kind;
    std::size_t spare;  // grid slot of the next stack of the kind
  };
  const Case cases[] = {
      {"sword held in slot 2", BrokenSlot::grid(2), item::Sword, 7},
      {"shield", BrokenSlot::shield(), item::SimpleShield, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::gameworld::SystemRegistry registry;
    systems_module().register_systems(registry);
    const core::gameworld::SystemRegistry::Factory* factory = registry.find("break_handler");
    ASSERT_NE(factory, nullptr) << "the inventory module registers no break handler";
    const auto system = (*factory)(Config::from_json_text("{}").value());
    InventoryWorld w;
    system->setup(w.world);
    system->run(w.world);
    const auto p = w.player();
    InventoryComponent& inv = w.inventory(p);
    inv.grid.slots[c.spare].stack = stack(c.kind, 1);
    w.world.fetch_mut<ecs::EventChannel<BreakItemEvent>>().write(BreakItemEvent{c.broken, p, c.kind});
    system->run(w.world);
    const Slot& place = c.broken.is_shield ? inv.shield_slot.value : inv.grid.slots[c.broken.grid_index];
    ASSERT_TRUE(place.stack.has_value());
    EXPECT_EQ(place.stack->kind(), c.kind);
    EXPECT_FALSE(inv.grid.slots[c.spare].stack.has_value());
  }
}

}  // namespace break_handler_cases
}  // namespace velmoran::modules::inventory

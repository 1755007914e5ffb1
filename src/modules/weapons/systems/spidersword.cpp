#include "modules/weapons/systems/spidersword.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "core/gameworld/system_registry.h"
#include "utils/random.h"

namespace velmoran::modules::weapons {
namespace {

namespace item = inventory::item;
using inventory::InventoryComponent;
using inventory::ItemStack;

// Where a target without a transform is taken to stand.
constexpr drop::Vec2f kNowhere{-100.0f, -100.0f};

enum class GrabSlot : std::uint8_t { selected, hat, shield };

// Takes the stack out of the picked place; none when the place was empty.
std::optional<ItemStack> take(InventoryComponent& inventory, GrabSlot slot) {
  std::optional<ItemStack> taken;
  switch (slot) {
    case GrabSlot::selected: {
      inventory.grid.is_dirty = true;
      const std::uint64_t index = inventory.active_index.value;
      // A selected slot outside the grid gives nothing.
      if (index < inventory.grid.slots.size()) {
        inventory::Slot& selected = inventory.grid.slots[index];
        taken = std::exchange(selected.stack, std::nullopt);
        selected.is_dirty = true;
      }
      break;
    }
    case GrabSlot::hat:
    case GrabSlot::shield: {
      auto& field = slot == GrabSlot::hat ? inventory.hat_slot : inventory.shield_slot;
      taken = std::exchange(field.value.stack, std::nullopt);
      field.value.is_dirty = true;
      field.is_setted = true;
      field.dirty = true;
      break;
    }
  }
  return taken;
}

}  // namespace

void SpiderSwordSystem::run(ecs::World& world) {
  // Off in trade: returns before its timer, so it records no run time.
  if (world.fetch<gamemode::GameModeResource>().mode == gamemode::GameMode::Trade) return;
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& inventories = world.write<InventoryComponent>();
    const auto& transforms = world.read<TransformComponent>();
    auto& drops = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>();
    for (const damage::DamageEvent& hit : world.fetch<damage::DamageEvents>().events) {
      if (hit.item != item::SpiderSword) continue;
      // The attacker must still hold the sword: switching away in the same
      // tick grabs nothing.
      const InventoryComponent* attacker = inventories.get(hit.from);
      if (attacker == nullptr || attacker->active_item_type.value != item::SpiderSword) continue;
      if (!(settings_.grab_chance > random::uniform_draw())) continue;
      InventoryComponent* target = inventories.get_mut(hit.to);
      if (target == nullptr) continue;
      drop::Vec2f position = kNowhere;
      if (const TransformComponent* transform = transforms.get(hit.to)) {
        position = {transform->position.value.x, transform->position.value.y};
      }

      std::array<GrabSlot, 3> candidates{};
      std::size_t count = 0;
      // An empty hand still offers the selected slot; the bare hand does not.
      if (target->active_item_type.value != item::Hand) candidates[count++] = GrabSlot::selected;
      if (target->hat_slot.value.stack) candidates[count++] = GrabSlot::hat;
      if (target->shield_slot.value.stack) candidates[count++] = GrabSlot::shield;
      if (count == 0) continue;

      std::optional<ItemStack> taken = take(*target, candidates[random::uniform_below(count)]);
      if (!taken) continue;
      const float a = static_cast<float>(random::uniform_draw());
      const float b = static_cast<float>(random::uniform_draw());
      drops.write(drop::DropEvent{std::move(*taken), hit.to, position, {a, b}});
    }
  });
}

}  // namespace velmoran::modules::weapons

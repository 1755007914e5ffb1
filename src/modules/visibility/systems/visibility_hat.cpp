/*
 * Decides once per tick how visible players are. Trade mode shows everyone and ends the run;
 * otherwise the tick's hits reveal both sides, and then a join over the players applies the first
 * case that fits: potion, thief hat, disguise hat, and last the illusion effect or plain
 * visibility. The hats measure their quiet time from last_reveal, which is why hits are handled
 * before the join. Changes go through helpers that avoid needless replication and mostly respect
 * the lock.
 */
#include "modules/visibility/systems/visibility_hat.h"

#include <algorithm>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::visibility {
namespace {

// Writes the value and flags it for replication only when it changes.
void change(VisibilityComponent& v, float value) {
  if (v.visibility.value != value) v.visibility.set(value);
}

// Fully visible unless locked.
void show(VisibilityComponent& v) {
  // A locked entity keeps its value, so callers can use this without testing the lock themselves.
  if (v.visibility.value < 1.0f && !v.locked) change(v, 1.0f);
}

// Shown, and the quiet time starts again.
void reveal(VisibilityComponent& v, double now) {
  show(v);
  // Moves on even when the lock kept show from changing anything, so the quiet time is counted
  // from here in either case.
  v.last_reveal = now;
}

// An empty slot gives nullopt, which equals no item kind, so a bare-headed player falls through
// both hat branches.
std::optional<inventory::ItemType> worn_hat(const inventory::InventoryComponent& inventory) {
  const auto& hat = inventory.hat_slot.value.stack;
  if (!hat) return std::nullopt;
  return hat->kind();
}

}  // namespace

void VisibilityHatSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& visibilities = world.write<VisibilityComponent>();
    // Every step changes a visibility: with none in the world there is nothing to do.
    if (visibilities.size() == 0) return;

    if (world.fetch<gamemode::GameModeResource>().mode == gamemode::GameMode::Trade) {
      // Ignores the lock, unlike show, so nobody stays faded in this mode.
      ecs::join(visibilities).each([](VisibilityComponent& v) {
        if (v.visibility.value < 1.0f) v.visibility.set(1.0f);
      });
      return;
    }

    const auto& time = world.fetch<core::gameworld::Time>();
    const double now = time.total;
    const float delta = static_cast<float>(time.delta);

    // Taking part in a hit reveals both sides at once.
    for (const damage::DamageEvent& hit : world.fetch<damage::DamageEvents>().events) {
      for (const ecs::Entity e : {hit.to, hit.from}) {
        // A participant may have died since the event was queued; it is skipped.
        if (!world.is_alive(e)) continue;
        if (VisibilityComponent* v = visibilities.get_mut(e)) reveal(*v, now);
      }
    }

    const auto& day = world.fetch<environment::DayTime>();
    const bool by_day = !environment::is_night(day);
    // The primary action counts at night only with an item that has an action.
    const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
    const inventory::ItemInfo* hand = inventory::find_item_info(database, inventory::item::Hand);
    const bool hand_acts = hand != nullptr && hand->item_action.kind != inventory::ItemActionKind::none;
    const auto acts_with_item = [&](const inventory::InventoryComponent& inventory) {
      const auto index = inventory.active_index.value;
      const auto& slots = inventory.grid.slots;
      // An index past the grid or an empty slot means bare hands, and the hand's own database
      // entry decides.
      if (index < slots.size() && slots[index].stack) {
        return slots[index].stack->item.item_action.kind != inventory::ItemActionKind::none;
      }
      return hand_acts;
    };

    ecs::join(world.entities(), world.read<character::InputComponent>(), visibilities,
              world.read<inventory::InventoryComponent>(), world.read<building::BuilderComponent>(),
              ecs::maybe(world.read<invisiblepotion::InvisiblePotionComponent>()),
              ecs::maybe(world.read<illusionhat::IllusionHatComponent>()))
        .each([&](ecs::Entity, const character::InputComponent& input, VisibilityComponent& v,
                  const inventory::InventoryComponent& inventory, const building::BuilderComponent& builder,
                  const invisiblepotion::InvisiblePotionComponent* potion,
                  const illusionhat::IllusionHatComponent* illusion) {
          // Comes before the hats, so a running potion overrides them, and it also undoes a reveal
          // by a hit in the same tick. On a locked entity the potion is passed over and the cases
          // below apply.
          if (potion != nullptr && !potion->expired && !v.locked) {
            if (v.visibility.value > 0.01f) change(v, 0.0f);
            return;
          }
          const float moving = input.move.length();
          const auto hat = worn_hat(inventory);

          if (hat == inventory::item::ThiefHat) {
            if (by_day) {
              // Dawn brings a hidden wearer back, closing a share of the gap each tick.
              if (v.visibility.value >= 1.0f || v.locked) return;
              // The clamp keeps a long tick from overshooting 1. With a delta of 0.05, k is 0.1
              // and a visibility of 0.5 becomes 0.55.
              const float k = std::clamp(2.0f * delta, 0.0f, 1.0f);
              change(v, v.visibility.value * (1.0f - k) + k);
              return;
            }
            if (input.primary_action && acts_with_item(inventory)) reveal(v, now);
            // With a timeout of 5 and a last reveal at 100, the wearer is still shown at 105 and
            // starts to fade after it. Daylight does not restart this count, so fading can begin
            // right at nightfall.
            if (now - v.last_reveal > settings_.thiefhat_timeout) {
              if (moving < 0.1f) {
                if (!v.locked) change(v, std::max(0.0f, v.visibility.value - delta));
              } else {
                // Walking brings the wearer back at half the speed of fading: from 0 it takes
                // about 1.8 seconds to pass 0.9.
                const float m = std::min(1.0f, v.visibility.value + 0.5f * delta);
                if (m > v.visibility.value && !v.locked) change(v, m);
                // Past 0.9 the wearer snaps to full visibility and must wait out the whole timeout
                // again before fading.
                if (v.visibility.value > 0.9f) {
                  v.last_reveal = now;
                  show(v);
                }
              }
            } else {
              show(v);
            }
            return;
          }

          if (hat == inventory::item::DisguiseHat) {
            // Stricter than the thief hat: a primary action counts whatever is in hand, and so do
            // building and slight movement. The time of day plays no part.
            if (input.primary_action || moving > 0.01f || builder.is_building()) reveal(v, now);
            if (now - v.last_reveal > settings_.disguisehat_timeout) {
              if (!v.locked) change(v, std::max(0.0f, v.visibility.value - delta));
            } else {
              show(v);
            }
            return;
          }

          // Reached without a potion in force or a stealth hat, so a player who took the hat off
          // or whose potion ran out becomes visible again here.
          if (illusion == nullptr || !illusionhat::illusion_hides_wearer(illusion->state)) {
            show(v);
          } else if (v.visibility.value > 0.0f) {
            change(v, 0.0f);  // even when locked
          }
        });
  });
}

}  // namespace velmoran::modules::visibility

/*
 * Computes and applies what a character's actions cost, how fast they run and what they use up. It
 * keeps no state of its own: changes go straight into the stamina, inventory or phase state the
 * caller passes in. The worn hat feeds the stamina, walking and wear rules. The stamina charges
 * share one helper that clamps the pool and sets low mode, and low mode in turn slows the action
 * timers and walking. The phase tick reports when an action fires, but leaves its effect and the
 * move to recovery to the caller.
 */
#include "modules/character/rules.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::character {
namespace {

using inventory::InventoryComponent;
using inventory::ItemActionKind;
using inventory::ItemType;
using stamina::StaminaComponent;

// The settings nest: an item without an action is the hand under each of them, a hat from `Hats`
// on, a shield only under `HatsAndShields`. With `Hats`, a shield in the active slot therefore
// acts as itself.
bool stands_in_for_hand(ItemActionKind kind, HandStandIns stand_ins) {
  switch (kind) {
    case ItemActionKind::none: return true;
    case ItemActionKind::hat: return stand_ins != HandStandIns::None;
    case ItemActionKind::shield: return stand_ins == HandStandIns::HatsAndShields;
    default: return false;
  }
}

// Lowers stamina by `amount`; below 0 it becomes 0 in low mode.
void drain(StaminaComponent& stamina, float amount, double now) {
  // `left` is kept aside so that the test below sees the unclamped result: 20 less 30 gives -10,
  // which becomes 0 and turns low mode on. Landing on exactly 0 does not turn it on, and nothing
  // here turns it off.
  const float left = stamina.stamina.value - amount;
  stamina.stamina.set(left);
  if (left < 0.0f) {
    stamina.stamina.set(0.0f);
    stamina.low_mode = true;
  }
  // Recorded even when `amount` is 0, so an action made free by a multiplier of 0 still counts as
  // a spend.
  stamina.last_spend_time = now;
}

// A NaN maximum fails the comparison too and counts as no pool.
bool has_real_pool(const StaminaComponent& stamina) { return stamina.max_stamina.value >= 0.01f; }

}  // namespace

// The result points into `inventory` or at `hand`. It must not be used after the slot loses its
// stack, which both `wear_held_item` and `take_units` can cause.
ActingItem acting_item(const InventoryComponent& inventory, const inventory::ItemInfo& hand, HandStandIns stand_ins) {
  const auto& slots = inventory.grid.slots;
  const std::uint64_t active = inventory.active_index.value;
  if (active < slots.size()) {
    const auto& stack = slots[active].stack;
    if (stack && !stands_in_for_hand(stack->item.item_action.kind, stand_ins)) return {&stack->item, &*stack};
  }
  return {&hand, nullptr};
}

ItemType worn_hat(const InventoryComponent* inventory) {
  if (inventory == nullptr) return inventory::kNoItem;
  const auto& hat = inventory->hat_slot.value.stack;
  return hat ? hat->kind() : inventory::kNoItem;
}

StaminaCostMultipliers read_stamina_cost_multipliers(const Config& config) {
  StaminaCostMultipliers m;
  m.skill = config.f32_or("skills.stamina.decrease_stamina_multiplier", 0.0f);
  m.buff = config.f32_or("buffs.stamina.decrease_stamina_multiplier", 0.0f);
  m.magic_hat = config.f32_or("hats.magichat.decrease_stamina_multiplier", 0.0f);
  m.eagle_hat = config.f32_or("hats.eaglehat.decrease_stamina_multiplier", 0.0f);
  return m;
}

float read_rocket_hat_walk_factor(const Config& config) {
  return config.f32_or("hats.rockethat.speed_while_punching", 0.0f);
}

float stamina_hat_factor(const StaminaCostMultipliers& multipliers, const InventoryComponent* inventory) {
  switch (worn_hat(inventory)) {
    case kEagleHat: return multipliers.eagle_hat;
    case kMagicHat: return multipliers.magic_hat;
    default: return 1.0f;
  }
}

void spend_action_stamina(const StaminaCostMultipliers& multipliers, float cost, StaminaComponent& stamina,
                          const InventoryComponent* inventory, const buff::BuffComponent* buffs,
                          const progression::SkillTreeComponent* skills, double now) {
  // Written as a negation so that a NaN cost also returns here and never reaches the pool.
  if (!(cost > 0.0f)) return;
  const float hat = stamina_hat_factor(multipliers, inventory);
  const float buff =
      buffs != nullptr && buff::has_buff(*buffs, buff::BuffKind::Stamina) ? multipliers.buff : 1.0f;
  const float skill = progression::has_skill(skills, kSkillStamina) ? multipliers.skill : 1.0f;
  if (!has_real_pool(stamina)) return;
  // The factors multiply: a cost of 10 with a hat factor of 0.5 and a skill factor of 0.8, without
  // the buff, takes 4.
  drain(stamina, cost * hat * buff * skill, now);
}

void spend_stamina_pulse(const StaminaCostMultipliers& multipliers, float value, StaminaComponent& stamina,
                         const InventoryComponent* inventory, double now, const buff::BuffComponent* buffs) {
  // Only the pool is checked, not `value`: a pulse of 0 still records the time of the spend.
  if (!has_real_pool(stamina)) return;
  const float buff =
      buffs != nullptr && buff::has_buff(*buffs, buff::BuffKind::Stamina) ? multipliers.buff : 1.0f;
  drain(stamina, stamina_hat_factor(multipliers, inventory) * buff * value, now);
}

void spend_walking_stamina(StaminaComponent& stamina, double delta, double now) {
  if (!(stamina.move_decrease_speed > 0.0f) || !has_real_pool(stamina)) return;
  // Walking shares the clamping of actions, so it can push the character into low mode by itself.
  // A decrease speed of 4 over a `delta` of 0.05 takes 0.2.
  drain(stamina, stamina.move_decrease_speed * static_cast<float>(delta), now);
}

double action_timer_step(double timer, const StaminaComponent* stamina, double delta, TimerRule rule) {
  // The factor scales the step, not the timer: with a `weapon_slowdown` of 0.5, a `delta` of 0.1
  // takes off 0.05, so the same wait lasts twice as long. Without a stamina component the timer
  // runs at full pace.
  const float factor =
      rule == TimerRule::StaminaSlowed && stamina != nullptr && stamina->low_mode ? stamina->weapon_slowdown : 1.0f;
  return timer - delta * static_cast<double>(factor);
}

float tile_speed_factor(const tiled::TileMap* map, Vec2 position) {
  if (map == nullptr) return 1.0f;
  const tiled::TileProperties* tile = map->tile_properties_at(position.x, position.y);
  return tile != nullptr ? tile->speed : 1.0f;
}

float shield_weight(const InventoryComponent* inventory) {
  if (inventory == nullptr) return 1.0f;
  const auto& shield = inventory->shield_slot.value.stack;
  if (!shield) return 1.0f;
  const float weight = shield->item.weight;
  return std::isfinite(weight) && weight > 0.0f ? weight : 1.0f;
}

float hand_walk_factor(bool one_handed, const InventoryComponent* inventory, std::optional<float> rocket_hat_factor) {
  if (one_handed) return 1.0f;
  if (rocket_hat_factor && worn_hat(inventory) == kRocketHat) return *rocket_hat_factor;
  return 0.0f;
}

Vec2 walk_velocity(const InputComponent& input, const SpeedComponent& speed, const InventoryComponent* inventory,
                   const StaminaComponent* stamina, float tile, float hand, float action) {
  // Returning early keeps the result exactly zero; 0 times an infinite factor would give NaN.
  if (hand == 0.0f || !is_finite(input.move)) return {};
  const float base = speed.speed * speed.multiplier;
  const float low = stamina != nullptr && stamina->low_mode ? stamina->movement_slowdown : 1.0f;
  // For a base of 200, a shield weight of 2 and a low-stamina slowdown of 0.5, with the other
  // factors at 1, the factor is 50.
  const float factor = base * (1.0f / shield_weight(inventory)) * tile * hand * low * action;
  return {input.move.x * factor, input.move.y * factor};
}

std::optional<inventory::BreakItemEvent> wear_held_item(ecs::Entity owner, InventoryComponent& inventory,
                                                        ItemType held_kind, WearSearch search,
                                                        random::Generator& random, CrownHatWear crown_hat) {
  auto& slots = inventory.grid.slots;
  // Flagged before any check, so the grid is marked even when nothing wears.
  inventory.grid.is_dirty = true;
  std::uint64_t index = inventory.active_index.value;
  if (index >= slots.size()) return std::nullopt;
  if (search == WearSearch::ActiveSlot) {
    slots[index].is_dirty = true;
  } else if (slots[index].stack) {
    slots[index].is_dirty = true;
    // Reached only with a stack in the active slot: an empty one starts no search, and nothing
    // wears.
    if (slots[index].stack->kind() != held_kind) {
      for (std::uint64_t i = 0; i < slots.size(); ++i) {
        if (slots[i].stack && slots[i].stack->kind() == held_kind) {
          index = i;
          break;
        }
      }
    }
  }
  auto& stack = slots[index].stack;
  if (!stack || !stack->item.has_durability) return std::nullopt;
  int decrement = 1;
  if (crown_hat == CrownHatWear::Halves && worn_hat(&inventory) == kCrownHat) {
    // The sign of the draw's low 32 bits decides: negative spares the item, anything else costs 1.
    // The generator is asked only when the crown hat counts and is worn.
    decrement = static_cast<std::int32_t>(random()) >= 0 ? 1 : 0;
  }
  stack->item.durability -= decrement;
  // A durability of 2 drops to 1 and the item stays; from 1 it drops to 0 and breaks.
  if (stack->item.durability >= 1) return std::nullopt;
  // Read before the reset, which destroys the stack.
  const ItemType kind = stack->kind();
  stack.reset();
  slots[index].is_dirty = true;
  return inventory::BreakItemEvent{inventory::BrokenSlot::grid(index), owner, kind};
}

void report_broken_item(const inventory::BreakItemEvent& broken, network::NetworkComponent* client,
                        ecs::EventChannel<inventory::BreakItemEvent>& channel) {
  // An owner without a client gets no message, but the event is written either way.
  if (client != nullptr) {
    protos::RPCItemBroken message;
    message.item_type = broken.item_type;
    client->outgoing.push_back(protos::make_message(std::move(message)));
  }
  channel.write(broken);
}

// True means that there was something to take, not that it covered `units`: asked for 5 with
// stacks of 2 and 1, it empties both and still returns true. A caller that needs the full amount
// must count beforehand.
bool take_units(InventoryComponent& inventory, ItemType kind, std::uint64_t units, TakeFrom from) {
  auto& slots = inventory.grid.slots;
  const auto holds = [&](const inventory::Slot& slot) { return slot.stack && slot.stack->kind() == kind; };
  // Checked before anything is flagged, so a failed take leaves the inventory unmarked.
  if (std::none_of(slots.begin(), slots.end(), [&](const auto& s) { return holds(s) && s.stack->count > 0; })) {
    return false;
  }
  inventory.grid.is_dirty = true;
  // Takes what `slot` can give; true when nothing more is owed.
  const auto take_from = [&](inventory::Slot& slot) {
    // `units` is captured by reference and holds what is still owed: with 5 owed and 3 in the
    // stack, the stack goes and 2 remain. The slot must hold a stack.
    slot.is_dirty = true;
    if (slot.stack->count > units) {
      slot.stack->count -= units;
      units = 0;
      return true;
    }
    units -= slot.stack->count;
    slot.stack.reset();
    return units == 0;
  };
  const std::uint64_t active = inventory.active_index.value;
  if (from == TakeFrom::ActiveSlotFirst && active < slots.size() && holds(slots[active]) &&
      slots[active].stack->count > 0) {
    if (take_from(slots[active])) return true;
  }
  // An active slot emptied above no longer holds the kind and is passed over here. A stack of the
  // kind with a count of 0 met on the way is cleared.
  for (auto& slot : slots) {
    if (holds(slot) && take_from(slot)) return true;
  }
  return true;
}

bool has_ammunition(const InventoryComponent& inventory, ItemType kind, AmmunitionRule rule) {
  // Under `Required`, kNoItem gets no shortcut and is searched for like any other kind.
  if (kind == inventory::kNoItem && rule == AmmunitionRule::NoKindNeedsNone) return true;
  return std::any_of(inventory.grid.slots.begin(), inventory.grid.slots.end(), [&](const inventory::Slot& slot) {
    return slot.stack && slot.stack->kind() == kind && slot.stack->count != 0;
  });
}

namespace {

template <class State>
bool phase_tick(State& state, const stamina::StaminaComponent* stamina, double delta) {
  switch (state.phase) {
    case phase::kPre:
      // The timer must be below 0: at exactly 0 one more step runs. The tick that enters `kFire`
      // still returns false, so the action fires on the next call.
      if (state.timer < 0.0) {
        state.phase = phase::kFire;
      } else {
        state.timer = action_timer_step(state.timer, stamina, delta);
      }
      return false;
    // The state stays as it is, so each further call returns true until the caller moves the phase
    // on.
    case phase::kFire: return true;
    default:
      if (state.timer < 0.0) {
        // The overload for the state's type is chosen here, which is how a seated character keeps
        // its seat.
        state = idle_state(state);
      } else {
        state.timer = action_timer_step(state.timer, stamina, delta);
      }
      return false;
  }
}

}  // namespace

bool action_phase_tick(NormalState& state, const stamina::StaminaComponent* stamina, double delta) {
  return phase_tick(state, stamina, delta);
}

bool action_phase_tick(TransportState& state, const stamina::StaminaComponent* stamina, double delta) {
  return phase_tick(state, stamina, delta);
}


}  // namespace velmoran::modules::character

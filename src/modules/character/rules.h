#pragma once
// The rules every action of a character on foot shares, written once and
// called by each action system with its own variant: which item acts, what
// an action costs in stamina, how its timers run, how fast the character may
// walk meanwhile, how the acting item wears, how units of an item are taken
// and whether a weapon has ammunition.
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/item_info.h"
#include "modules/network/components.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/tiled/tilemap.h"
#include "modules/transform/vec2.h"
#include "utils/random.h"

namespace velmoran::modules::character {

// Item kinds and skills the shared rules look at.
inline constexpr inventory::ItemType kHandItem = 0;
inline constexpr inventory::ItemType kCrownHat = 55;
inline constexpr inventory::ItemType kRocketHat = 88;
inline constexpr inventory::ItemType kMagicHat = 98;
inline constexpr inventory::ItemType kEagleHat = 150;
inline constexpr progression::Skill kSkillSpeed5 = 1;
inline constexpr progression::Skill kSkillSpeed10 = 2;
inline constexpr progression::Skill kSkillStamina = 3;

// ---------------------------------------------------------------------------
// The acting item.

// Which items in the active slot act as the bare hand besides those whose
// action is "none". Most actions: hats and shields; melee: hats only.
enum class HandStandIns : std::uint8_t { None, Hats, HatsAndShields };

struct ActingItem {
  // The record the character acts with; never null.
  const inventory::ItemInfo* info = nullptr;
  // The active slot's stack when it is the one acting; null for the hand.
  const inventory::ItemStack* stack = nullptr;
};

// The stack in the active slot when the index lies in the grid, the slot
// holds a stack and its action is not one that `stand_ins` turns into the
// hand; otherwise `hand`, the record of item kind 0.
ActingItem acting_item(const inventory::InventoryComponent& inventory, const inventory::ItemInfo& hand,
                       HandStandIns stand_ins = HandStandIns::HatsAndShields);

// The kind in the hat slot, or kNoItem.
inventory::ItemType worn_hat(const inventory::InventoryComponent* inventory);

// ---------------------------------------------------------------------------
// Stamina.

// The discounts an action's stamina cost gets; each system that spends
// stamina keeps one copy, read when the dispatcher is built.
struct StaminaCostMultipliers {
  float skill = 0.0f;      // "skills.stamina.decrease_stamina_multiplier"
  float buff = 0.0f;       // "buffs.stamina.decrease_stamina_multiplier"
  float magic_hat = 0.0f;  // "hats.magichat.decrease_stamina_multiplier"
  float eagle_hat = 0.0f;  // "hats.eaglehat.decrease_stamina_multiplier"
};

// The four keys; absent or no number: 0, which makes the discounted action free.
StaminaCostMultipliers read_stamina_cost_multipliers(const Config& config);

// "hats.rockethat.speed_while_punching" (0 when absent): the walking factor
// of a rocket-hat wearer whose hands are full, in melee and area heal.
float read_rocket_hat_walk_factor(const Config& config);

// The hat's share of a cost: the eagle or magic hat's multiplier, else 1.
float stamina_hat_factor(const StaminaCostMultipliers& multipliers, const inventory::InventoryComponent* inventory);

// Charges `cost` (an action's `.stamina`) times the hat, buff and skill
// factors. Nothing happens for a cost not above 0 or a pool below 0.01. The
// action is never refused: stamina that would go below 0 becomes 0 in low
// mode. Records `now` as the time of the last spend.
void spend_action_stamina(const StaminaCostMultipliers& multipliers, float cost, stamina::StaminaComponent& stamina,
                          const inventory::InventoryComponent* inventory, const buff::BuffComponent* buffs,
                          const progression::SkillTreeComponent* skills, double now);

// One pulse of a held action (the grappling rope): `value` times the hat
// factor, for any pool of at least 0.01; clamping and low mode as above. On
// foot the hat factor alone applies; a rope held from a vehicle seat passes
// its `buffs`, and the buff factor applies too.
void spend_stamina_pulse(const StaminaCostMultipliers& multipliers, float value, stamina::StaminaComponent& stamina,
                         const inventory::InventoryComponent* inventory, double now,
                         const buff::BuffComponent* buffs = nullptr);

// Walking's charge for one tick: `move_decrease_speed` times `delta`, when
// that speed is above 0 and the pool at least 0.01.
void spend_walking_stamina(stamina::StaminaComponent& stamina, double delta, double now);

// ---------------------------------------------------------------------------
// Timers.

enum class TimerRule : std::uint8_t {
  // Runs `weapon_slowdown` times slower in low stamina mode.
  StaminaSlowed,
  // Runs with the clock (spraying).
  Plain,
};

// `timer` after one tick of `delta` seconds.
double action_timer_step(double timer, const stamina::StaminaComponent* stamina, double delta,
                         TimerRule rule = TimerRule::StaminaSlowed);

// The state a finished action returns to: standing on foot, or sitting idle
// in the same seat.
inline NormalState idle_state(const NormalState&) { return NormalState{}; }
inline TransportState idle_state(const TransportState& seated) { return TransportState{.seat = seated.seat}; }

// Advances the wind-up (`Pre`) and the recovery (`Post`) of a timed action: a
// phase ends in the first tick that finds its timer below 0 (the wind-up
// into `Fire`, the recovery into `Stay`, or into `TransportStay` in the same
// seat), otherwise its timer runs, slowed in low stamina. True only in the
// `Fire` tick, when the caller lets the action take effect and then starts
// its recovery.
bool action_phase_tick(NormalState& state, const stamina::StaminaComponent* stamina, double delta);
bool action_phase_tick(TransportState& state, const stamina::StaminaComponent* stamina, double delta);

// ---------------------------------------------------------------------------
// Walking.

// The speed factor of the first tile with properties in the cell under
// `position`; 1 without a map, outside it, or where no tile has properties.
float tile_speed_factor(const tiled::TileMap* map, Vec2 position);

// The weight that divides walking speed: the shield slot's item weight, 1
// for an empty slot or no inventory, and 1 for a weight that is not positive
// and finite (it would send an unbounded velocity into the body).
float shield_weight(const inventory::InventoryComponent* inventory);

// The hand factor of walking while acting: 1 with a one-handed item. With
// both hands busy the character stands (0), unless `rocket_hat_factor` is
// given (melee, area heal) and it wears the rocket hat.
float hand_walk_factor(bool one_handed, const inventory::InventoryComponent* inventory,
                       std::optional<float> rocket_hat_factor = std::nullopt);

// move x speed x multiplier x (1 / shield weight) x tile x hand x action x
// the low-stamina slowdown, on both axes. A hand factor of 0 or a move that
// is not finite gives exactly (0, 0).
Vec2 walk_velocity(const InputComponent& input, const SpeedComponent& speed,
                   const inventory::InventoryComponent* inventory, const stamina::StaminaComponent* stamina,
                   float tile = 1.0f, float hand = 1.0f, float action = 1.0f);

// Whether `hand_type` leaves a hand free.
inline bool is_one_handed(inventory::HandType hand_type) { return hand_type == inventory::HandType::onehanded; }

// ---------------------------------------------------------------------------
// Wear.

enum class WearSearch : std::uint8_t {
  // The stack in the active slot wears.
  ActiveSlot,
  // Melee: when the active stack is of another kind than the held one, the
  // first stack of the held kind wears instead (if any).
  HeldKind,
};

enum class CrownHatWear : std::uint8_t {
  // The crown hat spares every other wear step (tools and weapons).
  Halves,
  // Nothing spares the item (keys).
  Ignored,
};

// One wear step of the item an action used: the inventory and the slot are
// flagged, a wearing stack loses 1 durability (with the crown hat, by the
// rule, only on every other draw of `random`) and at a durability below 1
// leaves its slot. Gives the break record of a stack that wore out.
std::optional<inventory::BreakItemEvent> wear_held_item(ecs::Entity owner, inventory::InventoryComponent& inventory,
                                                        inventory::ItemType held_kind, WearSearch search,
                                                        random::Generator& random,
                                                        CrownHatWear crown_hat = CrownHatWear::Halves);

// Tells the owner's client (`RPCItemBroken`) and writes the event.
void report_broken_item(const inventory::BreakItemEvent& broken, network::NetworkComponent* client,
                        ecs::EventChannel<inventory::BreakItemEvent>& channel);

// ---------------------------------------------------------------------------
// Taking units and ammunition.

enum class TakeFrom : std::uint8_t {
  // From the first stack of the kind in slot order (ammunition, placing).
  SlotOrder,
  // From the active slot when it holds the kind, else in slot order (throwing).
  ActiveSlotFirst,
};

// Takes `units` of `kind`; a stack that gives all it has leaves its slot.
// Nothing happens (false) when no slot holds the kind with a count above 0.
bool take_units(inventory::InventoryComponent& inventory, inventory::ItemType kind, std::uint64_t units,
                TakeFrom from);

enum class AmmunitionRule : std::uint8_t {
  // A single shot: a weapon without an ammunition kind needs none.
  NoKindNeedsNone,
  // A triple shot: always needs a stack of its kind.
  Required,
};

// Whether some slot holds a stack of `kind` with a count above 0 (or, by the
// rule, no ammunition is needed at all). Takes nothing.
bool has_ammunition(const inventory::InventoryComponent& inventory, inventory::ItemType kind, AmmunitionRule rule);

// ---------------------------------------------------------------------------
// Healing and repairing.

// Health within this much of its maximum counts as full.
inline constexpr float kFullHealthMargin = 0.1f;

// ---------------------------------------------------------------------------
// Facing and input.

// Whether both coordinates are finite.
inline bool is_finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace velmoran::modules::character

/*
 * Turns argument values into records and carries out the damage and heal actions. The action
 * handler runs perform only after prepare has returned true for the same invocation. prepare does
 * the refusing: it checks that the storages exist and that there is something to act on, so
 * perform can follow some context pointers without testing them. Damage hands its targets from one
 * step to the other in `selected`.
 */
#include "modules/actions/health_actions.h"

#include <array>
#include <cmath>
#include <string_view>

namespace velmoran::modules::actions {

namespace {

// A record of 32-bit numbers that all default to 0.
template <std::size_t N>
Expected<std::array<float, N>> read_numbers(const records::Json& value, std::string_view record,
                                            const std::array<std::string_view, N>& names) {
  auto fields = records::record_fields<N>(value, record, names, {}, records::ArrayForm::leading_fields);
  if (!fields) return fail(fields.error());
  std::array<float, N> numbers{};
  for (std::size_t i = 0; i < N; ++i) {
    // A null entry is a field the value leaves out: a table with only damage 5 gives {5, 0}.
    if ((*fields)[i] == nullptr) continue;
    auto read = records::read_f32(*(*fields)[i]);
    // One number that does not read fails the whole record; no partly filled record gets out.
    if (!read) return fail(read.error());
    numbers[i] = *read;
  }
  return numbers;
}

}  // namespace

Expected<ActionDamageArgs> read_action_damage_args(const records::Json& value) {
  auto numbers = read_numbers<2>(value, "ActionDamageArgs", {"damage", "power"});
  if (!numbers) return fail(numbers.error());
  // The indexes follow the order of the names passed above, so the two must change together.
  return ActionDamageArgs{(*numbers)[0], (*numbers)[1]};
}

Expected<ActionHealArgs> read_action_heal_args(const records::Json& value) {
  auto numbers = read_numbers<1>(value, "ActionHealArgs", {"heal"});
  if (!numbers) return fail(numbers.error());
  return ActionHealArgs{(*numbers)[0]};
}

Expected<ActionHealAndRemoveBuffsArgs> read_action_heal_and_remove_buffs_args(const records::Json& value) {
  auto numbers = read_numbers<1>(value, "ActionHealAndRemoveBuffsArgs", {"heal"});
  if (!numbers) return fail(numbers.error());
  return ActionHealAndRemoveBuffsArgs{(*numbers)[0]};
}

bool is_harmful_buff(buff::BuffKind kind) {
  using buff::BuffKind;
  switch (kind) {
    case BuffKind::Fire:
    case BuffKind::Slowdown:
    case BuffKind::Drunk:
    case BuffKind::Bleed:
    case BuffKind::Radiation:
    case BuffKind::Hot:
    case BuffKind::Cold:
    case BuffKind::StrongSlowdown: return true;
    // A kind not listed above counts as harmless and keeps its remaining time.
    default: return false;
  }
}

bool can_heal(const NativeActionContext& context, ecs::Entity invoker) {
  if (context.healths == nullptr) return false;
  // The storage finds only the components of living entities.
  const health::HealthComponent* health = context.healths->get(invoker);
  // Written as a negated comparison so that a not-a-number health is refused too.
  if (health == nullptr || !(health->health.value > 0.0f)) return false;
  // With a maximum of 100, health 99.95 is refused and 99.5 accepted; 120 is accepted as well, and
  // apply_heal then brings it down to 100.
  return std::fabs(health->health.value - health->max_health.value) >= 0.1f;
}

void apply_heal(health::HealthComponent& health, float amount) {
  float healed = health.health.value + amount;
  // Only the top is capped: 90 plus 25 with a maximum of 100 gives 100, while a negative amount
  // lowers health with no floor here.
  if (healed > health.max_health.value) healed = health.max_health.value;
  health.health.set(healed);
}

std::optional<std::string> HealAction::perform(NativeActionContext& context, ecs::Entity invoker,
                                               const ActionInvocation&, const Args& args) {
  // can_heal in prepare has already refused a null `healths`.
  if (health::HealthComponent* health = context.healths->get_mut(invoker)) apply_heal(*health, args.heal);
  return std::nullopt;
}

bool DamageAction::prepare(NativeActionContext& context, ecs::Entity, const ActionInvocation& invocation,
                           const Args&) {
  // The list outlives the call, so it is emptied before any return; otherwise targets of an
  // earlier invocation could remain. The std::get below relies on the handler having refused every
  // target kind but entities.
  selected.clear();
  if (context.healths == nullptr) return false;
  // The storage finds only the components of living entities.
  for (const ecs::Entity e : std::get<ActionTargetEntities>(invocation.target).entities) {
    const health::HealthComponent* health = context.healths->get(e);
    if (health != nullptr && health->health.value > 0.0f) selected.push_back(e);
  }
  return !selected.empty();
}

std::optional<std::string> DamageAction::perform(NativeActionContext& context, ecs::Entity invoker,
                                                 const ActionInvocation&, const Args& args) {
  if (context.damage_events == nullptr) return std::string("the world has no damage list");
  auto& events = context.damage_events->events;
  for (const ecs::Entity target : selected) {
    damage::DamageEvent& hit = events.emplace_back();
    hit.from = invoker;
    hit.to = target;
    hit.damage = args.damage;
    hit.power = args.power;
    hit.tag = static_cast<damage::DamageTag>(1);
  }
  return std::nullopt;
}

bool HealAndRemoveBuffsAction::prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&,
                                       const Args&) {
  // An invoker without a buff component is refused outright, even when it is hurt.
  return can_heal(context, invoker) && context.buffs != nullptr && context.buffs->get(invoker) != nullptr;
}

std::optional<std::string> HealAndRemoveBuffsAction::perform(NativeActionContext& context, ecs::Entity invoker,
                                                             const ActionInvocation&, const Args& args) {
  if (health::HealthComponent* health = context.healths->get_mut(invoker)) apply_heal(*health, args.heal);
  if (buff::BuffComponent* buffs = context.buffs->get_mut(invoker)) {
    buffs->buffs.for_each_mut([](buff::BuffKind kind, buff::BuffTime& time) {
      // Only the time is changed, so no entry is removed while the buffs are being iterated.
      if (is_harmful_buff(kind)) time.remaining = 0.0;
    });
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::actions

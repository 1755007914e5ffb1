/*
 * Drives an item use through the stages `Start`, `Progress`, `Waiting` and `Finished`, with the
 * stage and its timers kept in the character's state. `Start` queues a dry-run invocation, and
 * `Progress` finds it again by entity and action on each tick until the wind-up runs out and it
 * becomes a real run. `Waiting` lasts until that invocation is gone, and the tick after `Finished`
 * returns the character to `Stay`. Every tick first checks that the stack is still in the active
 * slot. During the wind-up, progress goes to the user while attack and effect messages go to the
 * viewers.
 */
#include "modules/character/systems/character_normal_using.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/inventory/item_kinds.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::character {
namespace {

using inventory::ItemActionKind;

// The stack's "use" action when the active slot still holds the stack the
// use began with; null otherwise.
const inventory::UseAction* item_in_use(const inventory::InventoryComponent& inventory, const UsingData& use,
                                        inventory::ItemType& kind) {
  const auto& slots = inventory.grid.slots;
  const std::uint64_t active = inventory.active_index.value;
  // The index is checked against the slot count before it is used, and an empty slot counts as a
  // lost item.
  if (active >= slots.size() || !slots[active].stack) return nullptr;
  const inventory::ItemStack& stack = *slots[active].stack;
  // The uuid is compared rather than the kind, so swapping in another stack of the same item ends
  // the use.
  if (stack.uuid != use.uuid || stack.item.item_action.kind != ItemActionKind::use) return nullptr;
  kind = stack.kind();
  return stack.item.item_action.get<inventory::UseAction>();
}

// Does nothing for a user without a network component, so callers need not test for one.
void send_progress(network::NetworkComponent* client, float progress, float speed) {
  if (client == nullptr) return;
  protos::RPCActiveSlotProgress message;
  message.progress = progress;
  message.speed = speed;
  network::queue_message(*client, std::move(message));
}

}  // namespace

// The clock's starting point is arbitrary; only the difference between two readings has a meaning.
double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void CharacterNormalUsingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const double delta = world.fetch<core::gameworld::Time>().delta;
    auto& invocations = world.fetch_mut<actions::ActionInvocations>();
    const auto* table = world.try_fetch<id::EntityTable>();
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    auto* analytics = world.try_fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>();
    auto* clients = world.has_storage<network::NetworkComponent>() ? &world.write<network::NetworkComponent>()
                                                                   : nullptr;

    ecs::join(world.entities(), world.write<CharacterComponent>(), world.read<inventory::InventoryComponent>(),
              world.read<stamina::StaminaComponent>(), world.write<InputComponent>(),
              world.write<physics::VelocityComponent>())
        .each([&](ecs::Entity entity, CharacterComponent& character, const inventory::InventoryComponent& inventory,
                  const stamina::StaminaComponent& stamina, InputComponent& input,
                  physics::VelocityComponent& velocity) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Using) return;
          velocity.linear = {0.0f, 0.0f};

          if (!state->use || state->use->stage == UseStage::Finished) {
            // The press is cleared along with the state, so code that reads this input next does
            // not take the old press for a new one.
            input.primary_action = false;
            character.state = NormalState{.action = NormalAction::Stay};
            return;
          }
          UsingData& use = *state->use;
          inventory::ItemType kind = inventory::kNoItem;
          const inventory::UseAction* item = item_in_use(inventory, use, kind);
          if (item == nullptr) {
            // A pending invocation stays with the native-action walk.
            use.stage = UseStage::Finished;
            return;
          }

          if (use.stage == UseStage::Start) {
            actions::ActionInvocation invocation;
            invocation.args = item->args;
            invocation.target = actions::ActionTargetThis{};
            invocation.active_item = kind;
            // The invocation starts as a dry run and stays one until the wind-up ends; an
            // interrupted use removes it before it could become real.
            invocation.dry_run = true;
            invocation.energy = 2;
            actions::queue_action_invocation(invocations, entity, item->action, std::move(invocation));
            // An infinite or NaN timeout counts as no wind-up, so the next tick goes straight to
            // the real run.
            const double pre = std::isfinite(item->pre_timeout) ? item->pre_timeout : 0.0;
            // The new value is built before it is assigned, so the uuid survives the move while
            // elapsed time, cooldowns and progress bookkeeping return to their defaults.
            use = UsingData{.stage = UseStage::Progress, .uuid = std::move(use.uuid), .remaining = pre};
            return;
          }
          // Input is not looked at here: once the real run has begun, pressing or moving no longer
          // interrupts the use.
          if (use.stage == UseStage::Waiting) {
            if (!actions::has_action_invocation(invocations, entity, item->action)) use.stage = UseStage::Finished;
            return;
          }

          // Winding up.
          network::NetworkComponent* client = clients != nullptr ? clients->get_mut(entity) : nullptr;
          // Leaves the wind-up. The user gets a closing zero notice only if a progress notice went
          // out before, so a use with no wind-up sends none.
          const auto leave = [&](UseStage next) {
            if (use.progress_sent_at) {
              use.progress_sent_at.reset();
              use.progress_sent = 0.0f;
              use.progress_speed = 0.0f;
              send_progress(client, 0.0f, 0.0f);
            }
            use.stage = next;
          };

          use.elapsed += delta;
          actions::ActionInvocation* invocation = actions::get_action_invocation(invocations, entity, item->action);
          if (invocation == nullptr) {
            leave(UseStage::Finished);
            return;
          }
          // Tested before the end of the wind-up, so a press on the tick that would complete it
          // still cancels. `elapsed` counts plain clock time, unaffected by the stamina pace, and
          // exactly one second does not yet interrupt.
          if ((input.primary_action || input.move.length() > 0.0f) && use.elapsed > kUseInterruptAfter) {
            actions::take_action_invocation(invocations, entity, item->action);
            if (analytics != nullptr) {
              analytics->write(accounts::AnalyticsEvent{
                  entity, std::string("player_use"), {{"item_type", inventory::item_type_name_string(kind)}}});
            }
            leave(UseStage::Finished);
            return;
          }
          // Returning here also protects the divisions below: a zero, negative or non-finite
          // `pre_timeout` gives a `remaining` of zero or less and never reaches them.
          if (use.remaining <= 0.0) {
            invocation->dry_run = false;
            invocation->energy += 1;
            leave(UseStage::Waiting);
            return;
          }

          // With a timeout of 2 and 1.5 seconds remaining, progress is 0.25 and speed 0.5 per
          // second. The speed ignores the stamina pace, so a slowed wind-up drifts from what was
          // announced and needs new notices.
          const float progress =
              1.0f - static_cast<float>(std::clamp(use.remaining / item->pre_timeout, 0.0, 1.0));
          const float speed = static_cast<float>(1.0 / item->pre_timeout);
          const double now = clock_();
          bool stale = true;
          // Example: 0.25 was sent at speed 0.5, and 0.2 seconds later the prediction is 0.35. At
          // half pace the real progress is 0.30, and the gap of 0.05 exceeds the tolerance, so a
          // new notice goes out.
          if (use.progress_sent_at && std::abs(speed - use.progress_speed) <= kProgressSpeedTolerance) {
            const float predicted = std::min(
                use.progress_sent + use.progress_speed * static_cast<float>(now - *use.progress_sent_at), 1.0f);
            stale = std::abs(predicted - progress) > kProgressTolerance;
          }
          if (stale) {
            send_progress(client, progress, speed);
            use.progress_sent_at = now;
            use.progress_sent = progress;
            use.progress_speed = speed;
          }

          const double pace = stamina.low_mode ? static_cast<double>(stamina.weapon_slowdown) : 1.0;
          // Taken off after the notice, so the first one reports zero progress, and a wind-up that
          // runs out here is noticed on the next tick.
          use.remaining -= pace * delta;

          const std::optional<std::uint64_t> id = table != nullptr ? table->id_of(entity) : std::nullopt;
          // Both messages name the user by its id, so without one they are skipped and their
          // cooldowns stand still, while the wind-up goes on.
          if (id) {
            // The sending tick only sets the cooldown; later ticks count it down. With an interval
            // of 0.25 and ticks of 0.1 it goes 0.15, 0.05, -0.05, and the fourth tick after the
            // last message sends again.
            if (use.animation_cooldown <= 0.0) {
              use.animation_cooldown = item->animation_interval;
              protos::RPCPlayerAttack attack;
              attack.id = *id;
              attack.item_type = kind;
              attack.pre_timeout = 0.0f;
              attack.post_timeout = 0.0f;
              attack.attack_type = 0;
              if (broadcasts != nullptr) {
                broadcasts->push(network::BroadcastToViewers{entity}, protos::make_message(std::move(attack)));
              }
            } else {
              use.animation_cooldown -= delta;
            }
            // Runs on its own cooldown, independent of the attack message, and restarts it even
            // when there is no broadcast queue.
            if (item->effect != inventory::UseEffect::none) {
              if (use.effect_cooldown <= 0.0) {
                use.effect_cooldown = item->effect_interval;
                protos::RPCEntityEffect effect;
                effect.id = *id;
                effect.index = static_cast<std::uint32_t>(item->effect);
                if (broadcasts != nullptr) {
                  broadcasts->push(network::BroadcastToViewers{entity}, protos::make_message(std::move(effect)));
                }
              } else {
                use.effect_cooldown -= delta;
              }
            }
          }
          // Reached only on ticks that continue the wind-up; the tick that switches to the real
          // run adds its own unit before returning.
          invocation->energy += 1;
        });
  });
}

}  // namespace velmoran::modules::character

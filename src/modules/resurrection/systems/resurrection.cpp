/*
 * Brings dead players back at a heartstone they own, at a price in equipment and score. Each run
 * first collects the players with no health left and a live heartstone among their children, then
 * resurrects them one after another. A resurrection charges the equipment, frees the player from
 * ropes and seat, restores its state, moves the body, settles the score and finally deletes the
 * heartstone. The positions of the fall and of the heartstone are copied at the start, because
 * later steps overwrite or delete their sources.
 */
#include "modules/resurrection/systems/resurrection.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/argconfig/settings_reader.h"
#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/cut_off.h"
#include "modules/death/inventory_loss.h"
#include "modules/network/protos/main.msg.h"
#include "utils/random.h"

namespace velmoran::modules::resurrection {
namespace {

using inventory::ItemStack;
using inventory::Slot;

constexpr std::string_view kMovedToHeartstone = "player_moved_to_heartstone";

// A replicated slot touched by the resurrection: flagged for replication and
// marked for the client.
Slot& touch(ReplicatedField<Slot>& slot) {
  // The flags are set even if the slot is empty or ends up unchanged, so callers that touch only
  // on a real change test the stack first.
  slot.is_setted = true;
  slot.dirty = true;
  slot.value.is_dirty = true;
  return slot.value;
}

// Wears the slot's stack and discards it when it wore out.
void wear_slot(Slot& slot, float share, const inventory::ItemsDatabase& database) {
  if (slot.stack && death::wear_by_share(*slot.stack, share, database)) slot.stack.reset();
}

// Two texts of connection identity that are both known and differ (one absent
// and the other present counts as different).
bool other_identity(const network::NetworkComponent& a, const network::NetworkComponent& b) {
  return a.client_info.has_value() && b.client_info.has_value() && *a.client_info != *b.client_info;
}

}  // namespace

// The drop and destroy chances are added up when equipment is charged, so raising either one makes
// more stacks leave the inventory.
ResurrectionSettings read_resurrection_settings(const Config& config) {
  ResurrectionSettings s;
  s.helmet_break_chance = settings::tuning_f32(config, "hats.golden_helmet.break_chance");
  s.destroy_chance = settings::tuning_f32(config, "death.destroy_stack_on_resurrection_chance");
  s.drop_chance = settings::tuning_f32(config, "death.drop_stack_on_resurrection_chance");
  s.durability_loss = settings::tuning_f32(config, "death.decrease_durability_on_hs_death");
  s.durability_loss_helmet = settings::tuning_f32(config, "death.decrease_durability_on_hs_death_golden_helmet");
  return s;
}

// Wears the equipment, then picks the stacks that leave, and last splits those into destroyed and
// dropped ones. A golden helmet ends this early: only the shield is worn, and the grid, the cursor
// and the other slots keep their stacks.
void ResurrectionSystem::pay_with_equipment(ecs::World& world, ecs::Entity player, Vec2 fell_at,
                                            inventory::InventoryComponent& items,
                                            const inventory::ItemsDatabase& database) {
  const auto& hat = items.hat_slot.value.stack;
  const bool helmet = hat && hat->kind() == inventory::item::GoldenHelmet;
  // Chosen before anything changes, as the helmet itself may break further down.
  const float loss = helmet ? settings_.durability_loss_helmet : settings_.durability_loss;

  wear_slot(touch(items.shield_slot), loss, database);

  if (helmet) {
    // The helmet shields the rest of the inventory, at the risk of breaking.
    if (settings_.helmet_break_chance > random::uniform_draw()) touch(items.hat_slot).stack.reset();
    return;
  }

  items.grid.is_dirty = true;
  for (Slot& slot : items.grid.slots) {
    slot.is_dirty = true;
    wear_slot(slot, loss, database);
  }

  // One draw per stack decides whether it leaves at all; what becomes of it is drawn later. With a
  // drop chance of 0.3 and a destroy chance of 0.1, a stack leaves with 0.4, and 0.1 / 0.4 = 0.25
  // of those are destroyed, which gives back the 0.1 overall.
  const float leave = settings_.drop_chance + settings_.destroy_chance;
  lost_.clear();
  for (Slot& slot : items.grid.slots) {
    if (slot.stack && leave > random::uniform_draw()) lost_.push_back(*std::exchange(slot.stack, std::nullopt));
  }
  // The stack is tested before the slot is touched, so a hat that stays is not flagged. The hat
  // can be lost here but is not worn down.
  for (ReplicatedField<Slot>* worn : {&items.shield_slot, &items.hat_slot}) {
    if (worn->value.stack && random::uniform_draw() < leave) {
      lost_.push_back(*std::exchange(touch(*worn).stack, std::nullopt));
    }
  }
  // What the cursor holds leaves without a draw, though it can still be destroyed instead of
  // dropped below.
  if (items.cursor.value.stack) lost_.push_back(*std::exchange(touch(items.cursor).stack, std::nullopt));

  // The second test keeps the division away from zero. The first matters because the comparison
  // below is >=: with a share of 0, a draw of exactly 0 would still destroy a stack.
  if (settings_.destroy_chance > 0.0f && leave > 0.0f) {
    const float destroy_share = settings_.destroy_chance / leave;
    std::erase_if(lost_, [&](const ItemStack&) { return destroy_share >= random::uniform_draw(); });
  }
  auto& drops = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>();
  for (ItemStack& stack : lost_) {
    const float dx = static_cast<float>(random::uniform_draw());
    const float dy = static_cast<float>(random::uniform_draw());
    drops.write(drop::DropEvent{std::move(stack), player, {fell_at.x, fell_at.y}, {dx, dy}});
  }
  lost_.clear();
}

void ResurrectionSystem::resurrect(ecs::World& world, const Candidate& candidate,
                                   const inventory::ItemsDatabase& database) {
  const ecs::Entity player = candidate.player;
  // The join in `run` selected only players with this component, which is why the pointer is used
  // unchecked; the same holds for the character, health and damage receiver further down.
  world.get_mut<ResurrectionComponent>(player)->counter += 1;

  std::optional<Vec2> heartstone_at;
  // A heartstone without a transform leaves the position empty: the player then stays where it is,
  // but all else still happens.
  if (const auto* stone = ecs::try_get<TransformComponent>(world, candidate.heartstone)) {
    heartstone_at = stone->position.get();
  }
  auto* transform = ecs::try_get_mut<TransformComponent>(world, player);
  // Where the player fell: the drops land there, and the body is carried
  // from there to the heartstone.
  const std::optional<Vec2> fell_at = transform != nullptr ? std::optional(transform->position.get()) : std::nullopt;

  // 1. Equipment.
  if (auto* items = ecs::try_get_mut<inventory::InventoryComponent>(world, player); items != nullptr && fell_at) {
    pay_with_equipment(world, player, *fell_at, *items, database);
  }

  // 2. Ropes holding the player let go.
  if (const auto* table = world.try_fetch<id::EntityTable>(); table != nullptr && world.has_storage<character::GrapplingComponent>()) {
    // Ropes store the target's id, not its entity. Without this check, a player that has no id
    // would match every rope that has no target.
    if (const auto id = table->id_of(player)) {
      ecs::join(world.write<character::GrapplingComponent>()).each([&](character::GrapplingComponent& rope) {
        if (rope.target.value == id) rope.target.set(std::nullopt);
      });
    }
  }

  // 3. A seated player gets off.
  auto& state = *world.get_mut<character::CharacterComponent>(player);
  if (const auto* seated = std::get_if<character::TransportState>(&state.state)) {
    // Copied out because `seated` points into the state, which is replaced a few lines below.
    const ecs::Entity seat = seated->seat;
    // A spray from the seat ends for its viewers, as any other cut-off does.
    character::announce_cut_off_action(world, player, state.state);
    state.state = character::NormalState{};
    state.transport.set(0);
    // The seat may have been deleted while the player still referred to it.
    if (auto* place = world.is_alive(seat) ? ecs::try_get_mut<transport::TransportSeatComponent>(world, seat) : nullptr) {
      place->occupant.reset();
    }
    if (heartstone_at && transform != nullptr) {
      transform->position.set(*heartstone_at);
      transform->position_changed = true;
    }
    if (world.has_storage<transport::TransportDriverComponent>()) {
      world.write<transport::TransportDriverComponent>().remove(player);
    }
    // A seated player's body was taken out of the physics world: it comes
    // back, rebuilt where the player now stands.
    if (auto* body = ecs::try_get_mut<physics::PhysicsComponent>(world, player)) {
      body->enabled = true;
      body->rebuild = true;
    }
  }

  // 4. Health, buffs, temperature, interaction.
  auto& life = *world.get_mut<health::HealthComponent>(player);
  // Computed from the maximum alone, so health far below zero costs nothing extra.
  life.health.set(life.max_health.value * kResurrectedHealthShare);
  if (auto* buffs = ecs::try_get_mut<buff::BuffComponent>(world, player)) {
    // Old buffs go first and the lists are rebuilt from the empty set, so the protection added
    // last is the only buff left.
    buffs->buffs.clear();
    buff::rebuild_buff_lists(*buffs);
    buff::add_buff(*buffs, buff::BuffKind::NoDamage, kProtectionSeconds);
  }
  if (auto* temperature = ecs::try_get_mut<environment::TemperatureComponent>(world, player)) {
    temperature->temperature.set(0.0f);
  }
  if (auto* search = ecs::try_get_mut<interaction::InteractSearchComponent>(world, player)) {
    search->current_target.set(std::nullopt);
  }
  auto* client = ecs::try_get_mut<network::NetworkComponent>(world, player);
  if (client != nullptr) {
    // Interactions already received but not yet handled are dropped, so that they cannot act at
    // the new place; other messages stay queued.
    std::erase_if(client->received, [](const protos::AnyMessage& m) {
      return m.type == protos::InputInteract::kMessageType;
    });
  }

  // 5. The body goes to the heartstone, carried by the way from where the
  //    player fell (a seated player's transform is already there).
  const auto* body_record = ecs::try_get<physics::PhysicsComponent>(world, player);
  auto* bodies = world.try_fetch_mut<physics::PhysicsWorld>();
  if (heartstone_at && fell_at && transform != nullptr && body_record != nullptr && body_record->body &&
      bodies != nullptr) {
    if (const auto body = bodies->body(*body_record->body)) {
      // Moving by the difference keeps any offset between body and transform. Fell at (100, 50),
      // body at (102, 50), heartstone at (400, 300): the body goes to (402, 300), and the
      // transform follows it there. If the move is refused, the transform is left alone.
      const Vec2 moved = body->position + (*heartstone_at - *fell_at);
      if (bodies->set_position(*body_record->body, moved, body->angle)) {
        transform->position.set(moved);
        transform->position_changed = true;
      }
    }
  }

  // 6. Score.
  auto* points = ecs::try_get_mut<score::ScoreComponent>(world, player);
  // Read before the reset to 0, because the killer's reward depends on it.
  const std::uint32_t remembered = points != nullptr ? points->score.value : 0;
  if (points != nullptr) points->score.set(0);
  const auto& receiver = *world.get<damage::DamageReceiverComponent>(player);
  if (const auto killer = receiver.last_attacker; killer && world.is_alive(*killer)) {
    auto* reward = ecs::try_get_mut<score::ScoreComponent>(world, *killer);
    const auto* killer_client = ecs::try_get<network::NetworkComponent>(world, *killer);
    // Both sides need a known and different connection identity, so a player killed by itself or
    // from the same identity yields no reward.
    if (reward != nullptr && client != nullptr && killer_client != nullptr && other_identity(*client, *killer_client)) {
      // Half the lost score, rounded down: 101 gives 50. The sum is taken in 64 bits and capped at
      // the 32-bit maximum, so a huge score stays at the top instead of wrapping to a small one.
      const std::uint64_t sum = std::uint64_t{reward->score.value} + remembered / 2;
      reward->score.set(static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max())));
      reward->best_score = std::max(reward->best_score, reward->score.value);
    }
  }

  world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>().write(
      accounts::AnalyticsEvent{player, std::string(kMovedToHeartstone), {}});
  // Each resurrection uses up its heartstone.
  world.delete_entity(candidate.heartstone);
}

void ResurrectionSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
    const auto* kinds = ecs::try_read<entities::EntityTypeComponent>(world);
    // Collected first and handled after the join, because a resurrection writes to the components
    // being walked and deletes an entity.
    candidates_.clear();
    ecs::join(world.entities(), world.read<damage::DamageReceiverComponent>(), world.read<health::HealthComponent>(),
              world.read<hierarchy::ParentComponent>(), world.read<character::CharacterComponent>(),
              world.read<ResurrectionComponent>(), world.read<physics::PhysicsComponent>())
        .each([&](ecs::Entity player, const damage::DamageReceiverComponent&, const health::HealthComponent& life,
                  const hierarchy::ParentComponent& owned, const character::CharacterComponent&,
                  const ResurrectionComponent&, const physics::PhysicsComponent&) {
          // Written as a negation so that a NaN health also counts as not dead.
          if (!(life.health.value <= 0.0f)) return;
          for (const ecs::Entity e : owned.children) {
            const auto* kind = world.is_alive(e) ? ecs::try_get(kinds, e) : nullptr;
            if (kind != nullptr && kind->kind == entities::EntityType::Heartstone) {
              candidates_.push_back({player, e});
              // Leaves at the first live heartstone, so a player is listed once and pays with one
              // heartstone even if it owns several.
              return;
            }
          }
        });
    for (const Candidate& candidate : candidates_) resurrect(world, candidate, database);
  });
}

}  // namespace velmoran::modules::resurrection

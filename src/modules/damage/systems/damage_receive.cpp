#include "modules/damage/systems/damage_receive.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/gameworld/system_registry.h"
#include "modules/damage/relation.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/script/components.h"
#include "utils/random.h"

namespace velmoran::modules::damage {
namespace {

using tags::Tag;

// Hits from these relations do not count, unless the hit ignores relations or
// the target allows friendly fire. Self-hits, hits on one's own children and
// hits between children of teammates are not stopped here.
constexpr std::uint8_t kSparedRelations = relation::second_is_parent | relation::same_parent | relation::teammates;

}  // namespace

void record_recent_hit(progression::StatisticsCollectorComponent& collector, double now,
                       inventory::ItemType item, inventory::ItemType second_item, float damage) {
  // Hits are kept in the order they were taken, so the expired ones lead.
  auto& hits = collector.recent_hits;
  if (!hits.empty() && hits.front().expires_at < now) {
    const auto first_kept = std::find_if(hits.begin(), hits.end(),
                                         [now](const progression::RecentHit& hit) { return hit.expires_at >= now; });
    hits.erase(hits.begin(), first_kept);
  }
  if (item == inventory::kNoItem && second_item == inventory::kNoItem) return;
  hits.push_back({now + kRecentHitSeconds, item, second_item, damage});
}

void DamageReceiveSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& receivers = world.write<DamageReceiverComponent>();

    auto& restored = world.fetch_mut<ecs::EventChannel<regeneration::HealthRestoredEvent>>();
    if (!restored_reader_) restored_reader_ = restored.register_reader();
    for (const regeneration::HealthRestoredEvent& event : restored.read(*restored_reader_)) {
      if (DamageReceiverComponent* receiver = receivers.get_mut(event.entity)) receiver->damage_history.clear();
    }

    earned_experience_.next_run();
    memo_.next_run();
    const std::vector<DamageEvent>& events = world.fetch<DamageEvents>().events;
    if (events.empty()) return;

    const EntityRelations relations(world, &memo_);
    const auto& tags = world.fetch<tags::Tags>();
    const auto& ids = world.read<id::IdComponent>();
    const auto& transforms = world.read<TransformComponent>();
    const auto& bodies = world.read<physics::PhysicsComponent>();
    const auto& gods = world.read<GodMarkerComponent>();
    const auto& one_shots = world.read<OneShotMarkerComponent>();
    const auto& dead = world.read<death::DeadComponent>();
    const auto& levels = world.read<experience::ExperienceComponent>();
    const auto& additional = world.read<experience::AdditionalExpirienceComponent>();
    const double now = world.fetch<core::gameworld::Time>().total;
    auto& healths = world.write<health::HealthComponent>();
    auto& velocities = world.write<physics::VelocityComponent>();
    auto& collectors = world.write<progression::StatisticsCollectorComponent>();
    auto& losses = world.fetch_mut<HealthLossEvents>().events;
    auto& fires = world.fetch_mut<ecs::EventChannel<fire::RequestFireEvent>>();
    auto& experience_events = world.fetch_mut<ecs::EventChannel<experience::ExperienceEvent>>();
    auto& broadcasts = world.fetch_mut<network::NetworkBroadcastQueue>();
    auto& invocations = world.fetch_mut<actions::ActionInvocations>();

    for (const DamageEvent& event : events) {
      const ecs::Entity from = event.from;
      const ecs::Entity to = event.to;

      // 1. Relation; a vehicle answers through its first seated occupant.
      const std::uint8_t flags = relations.relation_opt(from, to).flags;
      if ((flags & kSparedRelations) != 0 && !event.ignore_relation &&
          !tags.has_tag(to.index, Tag::AllowFriendlyFire)) {
        continue;
      }

      // 2. Only a living receiver takes hits.
      DamageReceiverComponent* receiver = receivers.get_mut(to);
      if (receiver == nullptr) continue;

      const bool target_dead = dead.contains(to);
      const bool self_hit = from == to;

      // 3. The notice goes out even when a later step protects the target.
      if (!target_dead && (event.damage > 0.0f || event.power > 0.0f || event.push > 0.0f)) {
        const id::IdComponent* from_id = ids.get(from);
        const id::IdComponent* to_id = ids.get(to);
        if (from_id != nullptr && to_id != nullptr) {
          protos::RPCDamageReceive notice;
          notice.from = from_id->id;
          notice.to = to_id->id;
          broadcasts.push(network::BroadcastToViewers{to}, protos::make_message(std::move(notice)));
        }
      }

      // 4. Health.
      if (health::HealthComponent* health = healths.get_mut(to)) {
        const auto parent = relations.parent_of(to);
        const bool protected_target = gods.contains(to) || (parent && gods.contains(*parent));
        const bool god_attacker = !self_hit && gods.contains(from);
        if (!protected_target || god_attacker) {
          const float before = health->health.value;
          float amount = (receiver->takes_damage ? event.damage : 0.0f) + (receiver->takes_power ? event.power : 0.0f);
          if (!self_hit && !target_dead && one_shots.contains(from)) {
            amount = std::isnan(amount) ? before : std::max(amount, before);
          }
          float after = before - amount;
          if (after < 0.0f) after = 0.0f;
          health->health.set(after);
          if (amount > 0.0f) {
            losses.push_back(HealthLossEvent{event.item, event.second_item, from, to, before, after,
                                             health->max_health.value});
          }
          if (event.fire_chance > 0.0f && random::uniform_draw() < event.fire_chance &&
              tags.has_tag(to.index, Tag::Fireable)) {
            fires.write(fire::RequestFireEvent{to});
          }
          if (!self_hit && collectors.contains(from)) {
            if (auto* collector = collectors.get_mut(to)) {
              record_recent_hit(*collector, now, event.item, event.second_item, event.damage);
            }
          }
          // A scripted target hears of each hit applied to it, after the dispatch.
          script::queue_script_hook(world, to, [&](core::scripts::ScriptContextCell& cell, std::uint64_t id) {
            return core::scripts::damage_request(cell, from, id, amount);
          });
          if (event.action && random::uniform_draw() < event.action->chance) {
            actions::ActionInvocation& invocation =
                invocations.queue_if_absent(from, event.action->action, event.action->args,
                                            actions::ActionTargetEntities{});
            actions::add_action_target(invocation, from, to);
          }
        }
      }

      // 5. Knock-back along attacker -> target, weaker on heavy bodies.
      if (event.push > 0.0f) {
        float factor = 1.0f;
        if (const auto* body = bodies.get(to); body != nullptr && body->body && body->inertia > 1.0f) {
          factor = 1.0f / body->inertia;
        }
        physics::VelocityComponent* velocity = velocities.get_mut(to);
        const TransformComponent* from_at = transforms.get(from);
        const TransformComponent* to_at = transforms.get(to);
        if (velocity != nullptr && from_at != nullptr && to_at != nullptr) {
          Vec2 direction = to_at->position.value - from_at->position.value;
          const float length = direction.length();
          if (length > 0.01f) direction = direction * (1.0f / length);
          velocity->impulse = velocity->impulse + direction * (factor * event.push);
        }
      }

      // 6. The target's last-hit record.
      receiver->last_hit_time = now;
      if (event.no_credit) {
        receiver->last_attacker.reset();
        receiver->last_item = inventory::kNoItem;
        receiver->last_second_item = inventory::kNoItem;
      } else {
        receiver->last_attacker = from;
        receiver->last_item = event.item;
        receiver->last_second_item = event.second_item;
        if (event.item != inventory::kNoItem) {
          auto& history = receiver->damage_history;
          if (history.size() >= DamageReceiverComponent::kMaxHistory) {
            history.erase(history.begin(), history.end() - (DamageReceiverComponent::kMaxHistory - 1));
          }
          history.push_back(DamageHistoryEntry{event.damage, event.item});
        }
      }

      // 7.-8. Damage experience: once per unrelated attacker and run.
      if (!target_dead && !tags.has_tag(to.index, Tag::IgnoreExp) && !event.no_credit && flags == 0 &&
          earned_experience_.marks(from) == 0) {
        std::int32_t level_difference = 0;
        const auto* attacker_level = levels.get(from);
        const auto* target_level = levels.get(to);
        if (attacker_level != nullptr && target_level != nullptr) {
          const std::int64_t difference =
              std::int64_t{target_level->level.value} - std::int64_t{attacker_level->level.value};
          level_difference = static_cast<std::int32_t>(std::clamp<std::int64_t>(
              difference, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        }
        experience_events.write(experience::ExperienceEvent{
            .kind = experience::ExperienceKind::Damage, .amount = level_difference, .entity = from});
        earned_experience_.mark(from, 1);
      }

      // 9. Extra experience for hitting it with the right kind of attacker.
      if (const auto* extra = additional.get(to);
          extra != nullptr && tags.has_tag(from.index, extra->additional_expirience_tag)) {
        experience_events.write(experience::ExperienceEvent{
            .kind = experience::ExperienceKind::Direct, .amount = extra->additional_expirience, .entity = from});
      }
    }
  });
}

}  // namespace velmoran::modules::damage

#include "modules/sacrifices/systems/sacrifices.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"
#include "utils/log.h"
#include "utils/random.h"

namespace velmoran::modules::sacrifices {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::sacrifices";

// Each pass takes this share of a held target's maximum health.
constexpr float kDrainShare = -0.15f;
constexpr std::uint32_t kCircleEffect = 3;
constexpr std::uint32_t kTargetEffect = 2;

// The description drawn by weight among `kept`: a uniform point in [0, sum)
// picks the first whose running sum passes it. None when a weight is
// negative or not finite, or when they sum to 0.
std::optional<std::size_t> draw_by_weight(std::span<const SacrificesDescription* const> kept) {
  double sum = 0.0;
  for (const SacrificesDescription* description : kept) {
    const float chance = description->chance;
    if (!std::isfinite(chance) || chance < 0.0f) return std::nullopt;
    sum += chance;
  }
  if (!(sum > 0.0)) return std::nullopt;
  const double point = random::uniform_draw() * sum;
  double running = 0.0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    running += kept[i]->chance;
    if (running > point) return i;
  }
  return std::nullopt;  // unreachable: the draw stays below the sum
}

void show_effect(network::NetworkBroadcastQueue* broadcasts, const id::EntityTable* table, ecs::Entity entity,
                 std::uint32_t index) {
  if (broadcasts == nullptr || table == nullptr) return;
  const auto id = table->id_of(entity);
  if (!id) return;
  protos::RPCEntityEffect effect;
  effect.id = *id;
  effect.index = index;
  broadcasts->push(network::BroadcastToViewers{entity}, protos::make_message(std::move(effect)));
}

std::vector<tags::Tag> tags_of(tags::TagMask mask) {
  std::vector<tags::Tag> list;
  for (std::size_t i = 0; i < tags::kTagNames.size(); ++i) {
    const auto tag = static_cast<tags::Tag>(i);
    if ((mask & tags::tag_bit(tag)) != 0) list.push_back(tag);
  }
  return list;
}

}  // namespace

SacrificesSystem::SacrificesSystem(const Config& config) : SacrificesSystem(read_sacrifices_settings(config)) {}

SacrificesSystem::SacrificesSystem(SacrificesSettings settings)
    : descriptions_(std::move(settings.descriptions)), pass_{settings.tick, settings.tick}, radius_(settings.radius) {
  if (settings.config_error) {
    VLOG_WARN(kLogTarget, "sacrifices.config can't be read, sacrifices bring nothing: {}", *settings.config_error);
  }
}

void SacrificesSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const ecs::Entities& entities = world.entities();
    auto& circles = world.write<SacrificesComponent>();
    const auto* table = world.try_fetch<id::EntityTable>();
    const auto* kinds = ecs::try_read<entities::EntityTypeComponent>(world);
    const auto* transforms = ecs::try_read<TransformComponent>(world);

    // Capture, every tick.
    if (const auto* traps = ecs::try_read<traps::TrapComponent>(world)) {
      const auto* tag_table = world.try_fetch<tags::Tags>();
      ecs::join(entities, *traps, circles)
          .each([&](ecs::Entity, const traps::TrapComponent& trap, SacrificesComponent& circle) {
            if (circle.target || !trap.held) return;
            const ecs::Entity held = trap.held->entity;
            const auto* kind = ecs::try_get(kinds, held);
            if (kind == nullptr || !entities.is_alive(held)) return;
            circle.target_type = entities::entity_type_code(kind->kind);
            circle.target_id.value = table == nullptr ? std::nullopt : table->id_of(held);
            circle.target_id.dirty = true;
            circle.target_id.is_setted = false;
            circle.target = held;
            const tags::TagMask mask = tag_table == nullptr ? 0 : tag_table->mask_of(held.index);
            circle.target_tags = mask == 0 ? std::nullopt : std::optional(tags_of(mask));
          });
    }

    if (!pass_.tick(world.fetch<core::gameworld::Time>().delta)) return;
    const double now = world.fetch<core::gameworld::Time>().total;

    // Drain.
    if (world.has_storage<health::HealthComponent>()) {
      auto& healths = world.write<health::HealthComponent>();
      ecs::join(entities, std::as_const(circles)).each([&](ecs::Entity, const SacrificesComponent& circle) {
        if (!circle.target || !entities.is_alive(*circle.target)) return;
        health::HealthComponent* health = healths.get_mut(*circle.target);
        if (health == nullptr) return;
        const float max_health = health->max_health.value;
        float drained = health->health.value + kDrainShare * max_health;
        if (drained > max_health) drained = max_health;
        health->health.set(drained);
      });
    }

    // Completion.
    completed_.clear();
    ecs::join(entities, std::as_const(circles)).each([&](ecs::Entity e, const SacrificesComponent& circle) {
      if (!circle.target) return;
      if (entities.is_alive(*circle.target) && ecs::try_get(transforms, *circle.target) != nullptr) return;
      completed_.push_back(e);
    });
    if (completed_.empty()) return;

    const auto* spatial_hash = world.try_fetch<spatial::SpatialHash>();
    const auto* day = world.try_fetch<environment::DayTime>();
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    outcomes_.clear();
    for (const ecs::Entity circle_entity : completed_) {
      SacrificesComponent& circle = *circles.get_mut(circle_entity);
      const TransformComponent* at = ecs::try_get(transforms, circle_entity);
      if (at != nullptr) {
        found_.clear();
        if (spatial_hash != nullptr) spatial_hash->query_into(at->position.value, radius_, found_);
        std::vector<ecs::Entity> players;
        for (const ecs::Entity e : found_) {
          const auto* kind = ecs::try_get(kinds, e);
          if (kind != nullptr && kind->kind == entities::EntityType::Player && entities.is_alive(e)) {
            players.push_back(e);
          }
        }
        const std::vector<tags::Tag> no_tags;
        const SacrificeContext context{.target_tags = circle.target_tags ? *circle.target_tags : no_tags,
                                       .cooldowns = cooldowns_,
                                       .players = players.size(),
                                       .now = now,
                                       .target_type = circle.target_type,
                                       .night = day != nullptr && environment::is_night(*day)};
        kept_.clear();
        for (const SacrificesDescription& description : descriptions_) {
          if (requirements_hold(description.requirements, context)) kept_.push_back(&description);
        }
        if (const auto drawn = draw_by_weight(kept_)) {
          const auto& actions = kept_[*drawn]->actions;
          if (!actions.empty()) {
            const std::size_t pick = random::uniform_below(actions.size());
            outcomes_.push_back({&actions[pick], circle_entity, std::move(players)});
          }
        }
      }
      circle.target.reset();
      circle.target_type = 0;
      circle.target_id.set(std::nullopt);
      show_effect(broadcasts, table, circle_entity, kCircleEffect);
    }

    // Outcomes, once every circle of the pass has drawn.
    auto& invocations = world.fetch_mut<actions::ActionInvocations>();
    for (Outcome& outcome : outcomes_) {
      const SacrificesAction& action = *outcome.action;
      std::vector<ecs::Entity> targets;
      switch (action.mode) {
        case SacrificesActionMode::Random:
          if (!outcome.players.empty()) {
            targets.push_back(outcome.players[random::uniform_below(outcome.players.size())]);
          }
          break;
        case SacrificesActionMode::All: targets = std::move(outcome.players); break;
        case SacrificesActionMode::This: targets.push_back(outcome.circle); break;
      }
      for (const ecs::Entity target : targets) show_effect(broadcasts, table, target, kTargetEffect);
      // The invocation holds the first group of targets, at most
      // kTargetsPerInvocation: every later group would find it pending under
      // the same circle and name, so those targets see the effect only. A
      // pending invocation of the same name is left alone and this one
      // dropped.
      const std::size_t group = std::min(targets.size(), kTargetsPerInvocation);
      if (group > 0 && !actions::has_action_invocation(invocations, outcome.circle, action.action)) {
        invocations.queue_if_absent(outcome.circle, action.action, action.args,
                                    actions::ActionTargetEntities{{targets.begin(), targets.begin() + group}});
      }
      if (!action.cooldown_group.empty()) cooldowns_[action.cooldown_group] = now;
    }
  });
}

}  // namespace velmoran::modules::sacrifices

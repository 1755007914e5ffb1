/*
 * Runs the skill tree as a small state machine over the tree components: 0 is new, 2 collects
 * experience, 1 has an open offer and 3 is finished. A run passes through four steps in a fixed
 * order, and the steps share the settings, the event reader and the backlog of coin requests.
 * Picks send a tree from 1 to 2 or 3, and experience sends it from 2 to 1. Sending comes last so
 * that a player gets the outcome of the whole run.
 */
#include "modules/skilltree/systems/skill_tree.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/main.msg.h"
#include "modules/skilltree/offer.h"
#include "modules/skilltree/selection.h"

namespace velmoran::modules::skilltree {
namespace {

using progression::SkillTreeComponent;

protos::ReplicateLocalSkill full_message(const SkillTreeComponent& tree) {
  protos::ReplicateLocalSkill message;
  message.current_level = tree.current_level.value;
  message.state = tree.state;
  message.current_exp = tree.current_exp.value;
  message.target_exp = tree.target_exp.value;
  message.left_skill = tree.left_skill;
  message.right_skill = tree.right_skill;
  message.selected_skills.assign(tree.selected_skills.begin(), tree.selected_skills.end());
  return message;
}

}  // namespace

void SkillTreeSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    increased_.open(world);
    // Older coin requests are flushed before this run's picks can add new ones, which keeps them
    // in order. Without a repository channel they stay in the backlog.
    if (const auto* channel = world.try_fetch<authentication::RepositoryChannel>()) coin_requests_.flush(channel->sender);
    set_up_new_trees(world);
    take_selections(world);
    // Collecting after the picks means that a tree which has just moved on counts this run's
    // grants towards its next choice, and that an offer opened here can be picked in the next run
    // at the earliest.
    collect_experience(world);
    send_trees(world);
  });
}

// A tree is new (state 0) only from its insertion to its first run here.
void SkillTreeSystem::set_up_new_trees(ecs::World& world) {
  const std::span<const progression::Skill> first_set =
      config_.sets.empty() ? std::span<const progression::Skill>() : std::span(config_.sets.front());
  ecs::join(world.entities(), world.write<SkillTreeComponent>()).each([&](ecs::Entity, SkillTreeComponent& tree) {
    if (tree.state != 0) return;
    tree.current_level.set(0);
    tree.current_exp.set(0);
    tree.target_exp.set(config_.target_exp(0));
    tree.state = 2;
    std::tie(tree.left_skill, tree.right_skill) =
        config_.sets.empty() ? std::pair(kFallbackSkill, kFallbackSkill) : offer_skills(first_set, {});
    tree.offer_dirty = true;
  });
}

void SkillTreeSystem::take_selections(ecs::World& world) {
  const auto* channel = world.try_fetch<authentication::RepositoryChannel>();
  // Built once per run and shared by all players. Storages and resources the world lacks become
  // null, which switches off the effects that need them.
  SkillSelectionContext context{
      .config = config_,
      .healths = world.has_storage<health::HealthComponent>() ? &world.write<health::HealthComponent>() : nullptr,
      .links = world.has_storage<authentication::AuthenticationComponent>()
                   ? &world.read<authentication::AuthenticationComponent>()
                   : nullptr,
      .cache = world.try_fetch_mut<authentication::AuthCache>(),
      .sender = channel == nullptr ? nullptr : &channel->sender,
      .backlog = &coin_requests_,
      .analytics = world.try_fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>(),
      .quests = world.try_fetch_mut<ecs::EventChannel<progression::QuestEvent>>(),
      .inventory_adds = world.try_fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>(),
  };
  ecs::join(world.entities(), world.write<SkillTreeComponent>(), std::as_const(world.write<network::NetworkComponent>()))
      .each([&](ecs::Entity player, SkillTreeComponent& tree, const network::NetworkComponent& network) {
        // In the other states a selection message is not looked at here, so a pick sent before the
        // offer opens has no effect.
        if (tree.state == 1) handle_skill_selection(network.received, player, tree, context);
      });
}

void SkillTreeSystem::collect_experience(ecs::World& world) {
  const auto grants = increased_.read(world);
  if (grants.empty()) return;
  auto& trees = world.write<SkillTreeComponent>();
  for (const experience::ExperienceIncreasedEvent& grant : grants) {
    SkillTreeComponent* tree = trees.get_mut(grant.entity);
    // A grant to a tree with an open offer or a finished tree adds nothing and is not kept for
    // later.
    if (tree == nullptr || tree->state != 2) continue;
    // The sum is taken in 64 bits and then clamped: 2147483000 plus 1000 would overflow 32 bits
    // and becomes 2147483647.
    const std::int64_t sum = static_cast<std::int64_t>(tree->current_exp.value) + grant.amount;
    tree->current_exp.set(static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
    // Experience beyond the target is dropped, not carried over: 950 plus 100 with a target of
    // 1000 ends at 1000. Cutting it here also lets the equality test below catch every overshoot.
    if (tree->current_exp.value > tree->target_exp.value) tree->current_exp.value = tree->target_exp.value;
    // This is reached only while a grant is handled, so even a target of 0 needs a grant before
    // its offer opens.
    if (tree->current_exp.value == tree->target_exp.value) {
      tree->state = 1;
      tree->offer_dirty = true;
    }
  }
}

void SkillTreeSystem::send_trees(ecs::World& world) {
  ecs::join(world.entities(), world.write<SkillTreeComponent>(), world.write<network::NetworkComponent>())
      .each([&](ecs::Entity, SkillTreeComponent& tree, network::NetworkComponent& network) {
        // The short message is queued ahead of the full one when both are due; the full one
        // repeats the experience.
        if (tree.current_exp.dirty) {
          protos::ReplicateLocalSkill message;
          message.current_exp = tree.current_exp.value;
          network::queue_message(network, std::move(message));
        }
        if (tree.current_level.dirty || tree.offer_dirty || tree.target_exp.dirty) {
          network::queue_message(network, full_message(tree));
        }
        tree.target_exp.dirty = false;
        tree.offer_dirty = false;
        tree.current_exp.dirty = false;
      });
}

}  // namespace velmoran::modules::skilltree

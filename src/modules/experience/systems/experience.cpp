/*
 * Moves experience from logins and grants into player components, then settles levels and reports
 * the outcome. sync_logins and grant change the numbers but apply no formulas; levels_and_reports
 * then visits the entities that have experience and uses applied_level and the dirty flags to find
 * what is left to do. The cached user's best level, experience and entity are updated from both
 * the login and the level pass, through record_best.
 */
#include "modules/experience/systems/experience.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "core/argconfig/settings_reader.h"
#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/authentication/user_cache.h"
#include "modules/experience/levels.h"
#include "modules/network/protos/main.msg.h"
#include "utils/saturating.h"

namespace velmoran::modules::experience {
namespace {

using authentication::CachedUser;
using progression::SkillKind;

// Both tests are needed: the hat slot must hold a stack and the active hat type must match, so a
// matching type with an empty slot does not count.
bool wears(const inventory::InventoryComponent* inventory, inventory::ItemType hat) {
  return inventory != nullptr && inventory->hat_slot.value.stack.has_value() && inventory->active_hat_type.value == hat;
}

// The grant's base amount before the factor, as a 32-bit float.
float base_amount(const ExperienceComponent& experience, const ExperienceEvent& event) {
  switch (event.kind) {
    case ExperienceKind::Build: return static_cast<float>(experience.exp_build);
    case ExperienceKind::Craft: return static_cast<float>(experience.exp_craft);
    case ExperienceKind::Damage: return static_cast<float>(experience.exp_damage);
    case ExperienceKind::Repair: return static_cast<float>(experience.exp_repair);
    // A kill adds the event's own amount to the configured one: exp_kill 50 and amount 20 give 70.
    // exp_kill is cut to the signed 32-bit maximum first, and the sum is made in 64 bits and
    // clamped, so neither step wraps.
    case ExperienceKind::Kill: {
      const std::int64_t kill = static_cast<std::int64_t>(
          std::min<std::uint64_t>(experience.exp_kill, std::numeric_limits<std::int32_t>::max()));
      const std::int64_t sum = std::clamp<std::int64_t>(event.amount + kill, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max());
      return static_cast<float>(static_cast<std::int32_t>(sum));
    }
    case ExperienceKind::Direct: return static_cast<float>(event.amount);
  }
  // Reached for a kind outside the enumeration; the zero base makes grant drop the event at its
  // `amount < 1` test.
  return 0.0f;
}

// Converting a float outside the target's range is undefined in C++, so both ends are handled
// before the cast. The upper test uses 2^32 because the largest 32-bit value has no exact float.
// Fractions are cut off: 7.9 gives 7.
std::uint32_t saturate_u32(float value) {
  if (!(value > 0.0f)) return 0;  // negative or not a number
  if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

// (level, experience) pairs compare level first.
bool ahead(std::int32_t level, std::int32_t exp, std::int32_t other_level, std::int32_t other_exp) {
  // The comparison is strict: (3, 10) is ahead of (2, 900), but equal pairs are not ahead of each
  // other, so a tie changes nothing in the callers.
  return std::pair(level, exp) > std::pair(other_level, other_exp);
}

// The three fields change together, so best_entity names the entity that reached the stored level
// and experience. Callers check progress_state first; this function does not.
void record_best(CachedUser& user, const ExperienceComponent& experience, ecs::Entity entity) {
  if (ahead(experience.level.value, experience.current_exp.value, user.best_level, user.best_experience)) {
    user.best_level = experience.level.value;
    user.best_experience = experience.current_exp.value;
    user.best_entity = entity;
  }
}

}  // namespace

ExperienceSettings read_experience_settings(const Config& config) {
  ExperienceSettings settings;
  settings.pilothat_bonus = settings::tuning_f32(config, "hats.pilothat.increase_experience");
  settings.score_skill_factor = settings::tuning_f32(config, "skills.score.increase_score");
  settings.scorehat_bonus = settings::tuning_f32(config, "hats.scorehat.increase_score");
  settings.experience_skill_score_factor = settings::tuning_f32(config, "skills.score.increase_score");
  settings.experience_buff_bonus = settings::tuning_f32(config, "buffs.experience.increase_experience");
  settings.experience_skill_bonus = settings::tuning_f32(config, "skills.experience.increase_experience");
  return settings;
}

void ExperienceSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    grants_.open(world);
    logins_.open(world);
    // Logins come before grants so that a grant in the same tick adds to the account's progress
    // instead of being overwritten by it. Levels come last so that they settle the results of
    // both.
    sync_logins(world);
    grant(world);
    levels_and_reports(world);
  });
}

void ExperienceSystem::sync_logins(ecs::World& world) {
  const auto logins = logins_.read(world);
  if (logins.empty() || !world.has_resource<authentication::AuthCache>()) return;
  auto& experiences = world.write<ExperienceComponent>();
  auto users = authentication::UserCache::of(world);
  for (const authentication::AuthorizedEvent& login : logins) {
    ExperienceComponent* experience = experiences.get_mut(login.entity);
    if (experience == nullptr) continue;
    CachedUser* user = authentication::user_cache_get(users, login.entity);
    if (user == nullptr) continue;
    const backend::UserData& account = user->data;
    // Just the two numbers are copied here. The raised level leaves applied_level behind, and
    // levels_and_reports applies the formulas of the levels in between later in the same run.
    if (ahead(account.level, account.experience, experience->level.value, experience->current_exp.value)) {
      experience->level.set(account.level);
      experience->current_exp.set(account.experience);
      continue;
    }
    // State 2 is left as it is, here and in the level pass, and the recorded best is not touched
    // while it holds.
    if (user->progress_state == 2) continue;
    user->progress_state = 1;
    record_best(*user, *experience, login.entity);
  }
}

void ExperienceSystem::grant(ecs::World& world) {
  const auto grants = grants_.read(world);
  if (grants.empty()) return;
  const double now = world.fetch<core::gameworld::Time>().total;
  const auto* events = world.try_fetch<gameevents::EventManager>();
  const auto* inventories = ecs::try_read<inventory::InventoryComponent>(world);
  const auto* buffs = ecs::try_read<buff::BuffComponent>(world);
  const auto* trees = ecs::try_read<progression::SkillTreeComponent>(world);
  const auto* activities = ecs::try_read<activity::ActivityComponent>(world);
  auto* scores = world.has_storage<score::ScoreComponent>() ? &world.write<score::ScoreComponent>() : nullptr;
  auto& experiences = world.write<ExperienceComponent>();
  auto& increased = world.fetch_mut<ecs::EventChannel<ExperienceIncreasedEvent>>();

  for (const ExperienceEvent& event : grants) {
    const ecs::Entity entity = event.entity;
    const auto* inventory = ecs::try_get(inventories, entity);
    const auto* tree = ecs::try_get(trees, entity);

    // Hat, buff and skill bonuses add up instead of multiplying: bonuses of 0.5, 1.0 and 0.25 give
    // 2.75. The event coefficient is worked out last, from that sum.
    float factor = 1.0f;
    if (wears(inventory, inventory::item::PilotHat)) factor = 1.0f + settings_.pilothat_bonus;
    if (const auto* buff = ecs::try_get(buffs, entity); buff != nullptr && buff::has_buff(*buff, buff::BuffKind::Experience)) {
      factor += settings_.experience_buff_bonus;
    }
    if (progression::has_skill(tree, SkillKind::experience)) factor += settings_.experience_skill_bonus;
    // Only an event in force counts; one merely announced gives nothing.
    if (events != nullptr) {
      factor = gameevents::active_event_coef(*events, gameevents::GameEventKind::Type::IncreasedExpirience, factor);
    }

    if (const auto* activity = ecs::try_get(activities, entity)) {
      // Both clocks must be under the limit, so either one reaching exactly 300 seconds refuses
      // the grant. An entity without an activity component is not tested at all.
      const bool active =
          activity->idle_time < kIdleLimitSeconds && now - activity->last_activity_time < kIdleLimitSeconds;
      if (!active) continue;
    }
    // Written as a negated comparison so that a factor that is not a number is refused too.
    if (!(factor > 0.0f)) continue;
    ExperienceComponent* experience = experiences.get_mut(entity);
    if (experience == nullptr) continue;
    const std::int32_t amount = saturate_i32(factor * base_amount(*experience, event));
    // Drops zero and negative results, such as a Direct event with a negative amount, so a grant
    // cannot lower experience. A dropped grant sends no event and gives no score.
    if (amount < 1) continue;

    std::int32_t total = add_experience(experience->current_exp.value, amount);
    // At the last level there is nothing to carry over into: with a threshold of 1400, 1390 plus
    // 50 stops at 1400. Below the cap the surplus is kept for level_up to spend.
    if (total > experience->next_level_exp && experience->level.value >= experience->conf_level_max) {
      total = experience->next_level_exp;
    }
    // A player already full at the cap gets the same total again; skipping the write avoids an
    // update that changes nothing.
    if (total != experience->current_exp.value) experience->current_exp.set(total);
    // Carries the amount granted, not the amount that fitted under the cap. The score below uses
    // it too, so both keep growing at the last level.
    increased.write(ExperienceIncreasedEvent{entity, amount});

    score::ScoreComponent* score = scores == nullptr ? nullptr : scores->get_mut(entity);
    if (score == nullptr) continue;
    // The hat adds to 1, then each skill multiplies: a hat bonus of 0.5 and a skill factor of 2
    // give 3, or 6 with both skills. The amount already contains the experience factor, so the two
    // compound.
    float score_factor = wears(inventory, inventory::item::ScoreHat) ? 1.0f + settings_.scorehat_bonus : 1.0f;
    if (progression::has_skill(tree, SkillKind::score)) score_factor *= settings_.score_skill_factor;
    if (progression::has_skill(tree, SkillKind::experience)) score_factor *= settings_.experience_skill_score_factor;
    score::add_to_score(*score, saturate_u32(static_cast<float>(amount) * score_factor));
  }
}

void ExperienceSystem::levels_and_reports(ecs::World& world) {
  auto& experiences = world.write<ExperienceComponent>();
  if (experiences.size() == 0) return;
  auto* healths = world.has_storage<health::HealthComponent>() ? &world.write<health::HealthComponent>() : nullptr;
  auto* staminas =
      world.has_storage<stamina::StaminaComponent>() ? &world.write<stamina::StaminaComponent>() : nullptr;
  auto* analytics = world.try_fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>();
  auto& networks = world.write<network::NetworkComponent>();
  auto* cache = world.try_fetch_mut<authentication::AuthCache>();
  auto& links = world.write<authentication::AuthenticationComponent>();
  authentication::UserCache* users = nullptr;
  // Declared outside the `if` because `users` points into it and is used throughout the join.
  // Without an AuthCache it stays empty and `users` stays null.
  std::optional<authentication::UserCache> borrowed;
  if (cache != nullptr) users = &borrowed.emplace(authentication::UserCache{world.entities(), links, *cache});

  ecs::join(world.entities(), experiences, ecs::maybe(networks), ecs::maybe(std::as_const(links)))
      .each([&](ecs::Entity entity, ExperienceComponent& experience, network::NetworkComponent* network,
                const authentication::AuthenticationComponent* link) {
        // Levels.
        if (experience.level.value > experience.conf_level_max) experience.level.set(experience.conf_level_max);
        const bool formulas_due = experience.applied_level < experience.level.value;
        if (formulas_due || experience.current_exp.dirty) {
          auto* health = healths == nullptr ? nullptr : healths->get_mut(entity);
          auto* stamina = staminas == nullptr ? nullptr : staminas->get_mut(entity);
          // Must come before level_up, which needs the threshold of the current level. After a
          // login at level 4 with 300 experience, the default threshold is 620; a leftover 230
          // from level 1 would grant a level that was not earned.
          if (formulas_due) apply_level_formulas(experience, health, stamina);
          // level_up stands before the analytics test so that levels are gained even without an
          // analytics channel. Several levels in one run give one record, with the final level.
          if (experience.current_exp.dirty && level_up(experience, health, stamina) > 0 && analytics != nullptr) {
            analytics->write(accounts::AnalyticsEvent{
                entity, std::nullopt, {{"level", std::to_string(experience.level.value)}}});
          }
        }

        // The owner's own view of its progress.
        if (network != nullptr) {
          // Sent after level_up, so the client gets the experience left over after the level-ups,
          // not the raw sum.
          if (experience.current_exp.dirty) {
            protos::ReplicateLocalExp message;
            message.current_exp = experience.current_exp.value;
            network::queue_message(*network, std::move(message));
          }
          if (experience.level.dirty) {
            protos::ReplicateLocalLevel message;
            message.level = experience.level.value;
            message.total_exp = experience.next_level_exp;
            network::queue_message(*network, std::move(message));
          }
        }

        // The best progress of the session, for the rank report.
        if (link != nullptr && users != nullptr && (experience.current_exp.dirty || experience.level.dirty)) {
          CachedUser& user = authentication::user_cache_get_dense(*users, entity.index);
          if (user.progress_state != 2) {
            if (user.progress_state == 0) user.progress_state = 1;
            record_best(user, experience, entity);
          }
        }
        // Cleared last, since the level, message and best-progress steps above all read it. The
        // flag of `level` is not cleared here.
        experience.current_exp.dirty = false;
      });
}

}  // namespace velmoran::modules::experience

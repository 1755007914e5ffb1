// The experience step: grants and their factors, levels, the cap, the login
// sync and the sums that must not wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/ecs/system.h"
#include "modules/authentication/user_cache.h"
#include "modules/experience/levels.h"
#include "modules/experience/settings.h"
#include "modules/experience/systems/experience.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::experience {
namespace {

using core::gameworld::Time;
using progression::SkillKind;

// Grants are written as events into a small world, the experience step runs once per tick, and the
// tests read back the player's components, the outgoing messages and the two event readers.
// ExperienceWorld holds that setup, and its step instance lives across ticks. The order matters:
// the readers are opened and one tick is run before a player exists, and player() runs a further
// tick and clears the outputs, so that a test sees just the effects of its own grants. A few cases
// call add_experience, apply_level_formulas or the settings reader directly, with no world. The
// login cases also go through the account cache.
constexpr std::int32_t kMaxI32 = std::numeric_limits<std::int32_t>::max();

// The bonuses of one grant add up before they multiply: hat, buff and skill give 1 + 0.5 + 0.25 +
// 0.5 = 2.25. Both skill factors for the score are 0, so picking either skill brings the score of
// a grant down to 0.
ExperienceSettings bonuses() {
  return ExperienceSettings{.pilothat_bonus = 0.5f,
                            .score_skill_factor = 0.0f,  // skills.score.increase_score absent
                            .scorehat_bonus = 1.0f,
                            .experience_skill_score_factor = 0.0f,
                            .experience_buff_bonus = 0.25f,
                            .experience_skill_bonus = 0.5f};
}

// A world the experience step runs in, at game time 1000 s, with readers on
// the step's outputs.
struct ExperienceWorld {
  ecs::World world;
  ExperienceSystem system{bonuses()};
  ecs::EventReader<accounts::AnalyticsEvent> analytics;
  ecs::EventReader<ExperienceIncreasedEvent> increased;

  // The clock is set before any tick because idleness is measured against it; the idle cases below
  // rely on the 1000 s. Both readers are opened before the first tick.
  ExperienceWorld() {
    ecs::ensure_access<ExperienceSystem>(world);
    world.fetch_mut<Time>().total = 1000.0;
    analytics.open(world);
    increased.open(world);
    tick();  // opens the step's own readers
  }

  // A player with 100/100 health, 50/50 stamina, a score and a connection,
  // after the tick that applied level 1 (next level at 230); outputs cleared.
  ecs::Entity player(const std::function<void(ExperienceComponent&)>& adjust = {}) {
    const ecs::Entity e = world.create_entity();
    ExperienceComponent experience = default_level_formulas();
    // Runs before the component is inserted, so a cap or formula set here already holds when level
    // 1 is applied. An empty std::function must be skipped, as calling it would throw.
    if (adjust) adjust(experience);
    world.insert(e, std::move(experience));
    world.insert(e, health::HealthComponent{{100.0f, true, false}, {100.0f, true, false}});
    stamina::StaminaComponent stamina;
    stamina.stamina.set(50.0f);
    stamina.max_stamina.set(50.0f);
    world.insert(e, stamina);
    world.insert(e, score::ScoreComponent{});
    world.insert(e, network::NetworkComponent{});
    world.maintain();
    // Applying level 1 raises the maxima by the configured increases: health goes from 100 to 102
    // and stamina from 50 to 53. Later expectations count from there.
    tick();
    // Drops the messages sent by the first level, and the two reads after it drain the events, so
    // counts in the tests start at zero.
    world.get_mut<network::NetworkComponent>(e)->outgoing.clear();
    (void)analytics.read(world);
    (void)increased.read(world);
    return e;
  }

  // Only queues the event; nothing about the player changes until the next tick.
  void grant(ecs::Entity e, std::int32_t amount, ExperienceKind kind = ExperienceKind::Direct) {
    world.fetch_mut<ecs::EventChannel<ExperienceEvent>>().write(ExperienceEvent{kind, amount, e, std::nullopt});
  }
  void tick() { system.run(world); }

  // The pointer from the world is dereferenced unchecked here and in the two accessors after it,
  // so the entity must have the component.
  const ExperienceComponent& experience(ecs::Entity e) const { return *world.get<ExperienceComponent>(e); }
  const health::HealthComponent& health(ecs::Entity e) const { return *world.get<health::HealthComponent>(e); }
  std::uint32_t score(ecs::Entity e) const { return world.get<score::ScoreComponent>(e)->score.value; }
};

TEST(ExperienceLevels, ThresholdsOfTheDefaultFormulas) {
  struct Case {
    std::vector<std::int32_t> grants;  // one tick each
    std::int32_t level, current_exp, next_level_exp;
  };
  // With 100 + level * 130 the thresholds are 230, 360 and 490. A level takes strictly more than
  // the threshold and costs exactly that much: 231 leaves 1, then 359 more makes 360, which is not
  // enough, while 360 more makes 361 and leaves 1 at level 3.
  const Case cases[] = {
      {{}, 1, 0, 230},
      {{230}, 1, 230, 230},  // equal to the threshold: no level
      {{231}, 2, 1, 360},
      {{231, 359}, 2, 360, 360},
      {{231, 360}, 3, 1, 490},
  };
  for (const Case& c : cases) {
    ExperienceWorld w;
    const ecs::Entity p = w.player();
    for (std::int32_t amount : c.grants) {
      w.grant(p, amount);
      w.tick();
    }
    const auto& e = w.experience(p);
    SCOPED_TRACE(::testing::PrintToString(c.grants));
    EXPECT_EQ(e.level.value, c.level);
    EXPECT_EQ(e.current_exp.value, c.current_exp);
    EXPECT_EQ(e.next_level_exp, c.next_level_exp);
  }
}

TEST(ExperienceLevels, OneGrantRaisesSeveralLevelsEachAppliedOnceWithOneRefill) {
  ExperienceWorld w;
  const ecs::Entity p = w.player();
  // Health and stamina are set low so that a refill can be told from a rescale.
  w.world.get_mut<health::HealthComponent>(p)->health.set(10.0f);
  w.world.get_mut<stamina::StaminaComponent>(p)->stamina.set(5.0f);
  w.world.get_mut<stamina::StaminaComponent>(p)->low_mode = true;
  // The grant is 597: passing level 1 takes 230 and leaves 367, passing level 2 takes 360 and
  // leaves 7, which is below 490.
  w.grant(p, 230 + 360 + 7);
  w.tick();

  const auto& e = w.experience(p);
  EXPECT_EQ(e.level.value, 3);
  EXPECT_EQ(e.current_exp.value, 7);
  EXPECT_EQ(e.next_level_exp, 490);
  EXPECT_EQ(e.applied_level, 3);
  // Level 1 was applied in player(), levels 2 and 3 in this tick. The tolerance allows for
  // rounding in the repeated float additions.
  EXPECT_NEAR(e.damage_bonus, 0.06f, 1e-6f);  // levels 1, 2 and 3, 0.02 each
  EXPECT_FLOAT_EQ(w.health(p).max_health.value, 106.0f);
  // Full health shows the refill; rescaling 10 of 102 to the new maximum of 106 would give only
  // about 10.4.
  EXPECT_FLOAT_EQ(w.health(p).health.value, 106.0f);
  const auto& stamina = *w.world.get<stamina::StaminaComponent>(p);
  EXPECT_FLOAT_EQ(stamina.max_stamina.value, 59.0f);
  EXPECT_FLOAT_EQ(stamina.stamina.value, 59.0f);
  EXPECT_FALSE(stamina.low_mode);

  const auto analytics = w.analytics.read(w.world);
  // One event for the tick although two levels were gained, and it carries the final level as
  // text.
  ASSERT_EQ(analytics.size(), 1u);
  EXPECT_FALSE(analytics[0].name.has_value());
  EXPECT_EQ(analytics[0].properties.at("level"), "3");

  const auto& outgoing = w.world.get<network::NetworkComponent>(p)->outgoing;
  // One message of each kind per tick, the experience before the level, both with the final
  // values.
  ASSERT_EQ(outgoing.size(), 2u);
  ASSERT_NE(outgoing[0].as<protos::ReplicateLocalExp>(), nullptr);
  EXPECT_EQ(outgoing[0].as<protos::ReplicateLocalExp>()->current_exp, 7);
  ASSERT_NE(outgoing[1].as<protos::ReplicateLocalLevel>(), nullptr);
  EXPECT_EQ(outgoing[1].as<protos::ReplicateLocalLevel>()->level, 3);
  // total_exp carries the threshold of the new level, not the sum of all experience gained.
  EXPECT_EQ(outgoing[1].as<protos::ReplicateLocalLevel>()->total_exp, 490);
}

TEST(ExperienceLevels, AtTheCapGrantsStillCountButExperienceStopsAtTheThreshold) {
  ExperienceWorld w;
  const ecs::Entity p = w.player([](ExperienceComponent& e) { e.conf_level_max = 2; });
  // 5000 - 230 leaves 4770 at level 2. The cap allows no further level, so the experience is cut
  // to the threshold of 360.
  w.grant(p, 5000);
  w.tick();
  EXPECT_EQ(w.experience(p).level.value, 2);
  EXPECT_EQ(w.experience(p).current_exp.value, 360);
  (void)w.increased.read(w.world);

  // The experience has no room left, yet the grant is still announced with its full amount and
  // still adds to the score: 5000 + 50 = 5050.
  w.grant(p, 50);
  w.tick();
  EXPECT_EQ(w.experience(p).level.value, 2);
  EXPECT_EQ(w.experience(p).current_exp.value, 360);
  const auto increased = w.increased.read(w.world);
  ASSERT_EQ(increased.size(), 1u);
  EXPECT_EQ(increased[0].amount, 50);
  EXPECT_EQ(w.score(p), 5050u);
}

TEST(ExperienceLevels, ALevelAboveTheCapFallsToIt) {
  ExperienceWorld w;
  const ecs::Entity p = w.player([](ExperienceComponent& e) { e.conf_level_max = 4; });
  // The level is forced up behind the step's back, and no grant follows: the tick alone has to
  // enforce the cap.
  w.world.get_mut<ExperienceComponent>(p)->level.set(9);
  w.tick();
  EXPECT_EQ(w.experience(p).level.value, 4);
  EXPECT_EQ(w.experience(p).applied_level, 4);
}

// Grants of 100 under each bonus; the score factor is 1 unless a score hat or skill changes it.
TEST(ExperienceGrants, FactorsOfHatBuffSkillEventAndIdleness) {
  using gameevents::GameEvent;
  using gameevents::GameEventKind;
  const auto event = [](float coef) {
    return GameEvent{.id = "x2", .kind = GameEventKind{GameEventKind::Type::IncreasedExpirience, coef}};
  };
  // The hat kind and the filled slot are set apart because the bonus needs both; in_slot = false
  // leaves the kind without an item.
  const auto hat = [](ecs::World& world, ecs::Entity p, inventory::ItemType kind, bool in_slot) {
    inventory::InventoryComponent inventory;
    inventory.active_hat_type.set(kind);
    if (in_slot) inventory.hat_slot.value.stack = inventory::ItemStack{};
    world.insert(p, std::move(inventory));
  };
  const auto skills = [](ecs::World& world, ecs::Entity p, std::vector<progression::Skill> picked) {
    world.insert(p, progression::SkillTreeComponent{.selected_skills = std::move(picked)});
  };
  const auto buff_experience = [](ecs::World& world, ecs::Entity p) {
    buff::BuffComponent buffs;
    buffs.buffs.put(buff::BuffKind::Experience, {});
    world.insert(p, std::move(buffs));
  };
  // Either value can make a player idle: the stored idle time, or the game time of 1000 less the
  // last activity.
  const auto idle = [](ecs::World& world, ecs::Entity p, double idle_time, double last_activity) {
    world.insert(p, activity::ActivityComponent{.idle_time = idle_time, .last_activity_time = last_activity});
  };
  struct Case {
    const char* name;
    std::function<void(ecs::World&, ecs::Entity)> setup;
    std::int32_t grant, exp;
    std::uint32_t score;
  };
  // The score comes from the amount after its bonuses, times its own factor: the pilot hat gives
  // 150 of both, the score hat 100 * (1 + 1) = 200 of score alone. Hat and buff would make 175,
  // but an active event of 2 replaces them and gives 200. A result below one, such as 1 * 0.6, is
  // cut to 0. Idleness starts at exactly 300 s, by either measure, and voids the whole grant.
  const Case cases[] = {
      {"plain", {}, 100, 100, 100},
      {"pilot hat", [&](ecs::World& w, ecs::Entity p) { hat(w, p, inventory::item::PilotHat, true); }, 100, 150, 150},
      {"pilot hat kind, empty slot", [&](ecs::World& w, ecs::Entity p) { hat(w, p, inventory::item::PilotHat, false); },
       100, 100, 100},
      {"experience buff", buff_experience, 100, 125, 125},
      {"experience skill, no score factor", [&](ecs::World& w, ecs::Entity p) { skills(w, p, {SkillKind::experience}); },
       100, 150, 0},
      {"score skill, no score factor", [&](ecs::World& w, ecs::Entity p) { skills(w, p, {SkillKind::score}); }, 100,
       100, 0},
      {"score hat", [&](ecs::World& w, ecs::Entity p) { hat(w, p, inventory::item::ScoreHat, true); }, 100, 100, 200},
      {"hat, buff and skill",
       [&](ecs::World& w, ecs::Entity p) {
         hat(w, p, inventory::item::PilotHat, true);
         buff_experience(w, p);
         skills(w, p, {SkillKind::experience});
       },
       100, 225, 0},
      {"active event replaces every bonus",
       [&](ecs::World& w, ecs::Entity p) {
         hat(w, p, inventory::item::PilotHat, true);
         buff_experience(w, p);
         w.fetch_mut<gameevents::EventManager>().active.emplace("x2", event(2.0f));
       },
       100, 200, 200},
      {"announced event not yet in force",
       [&](ecs::World& w, ecs::Entity) { w.fetch_mut<gameevents::EventManager>().pending.emplace("x2", event(2.0f)); },
       100, 100, 100},
      {"active event of factor 0",
       [&](ecs::World& w, ecs::Entity) { w.fetch_mut<gameevents::EventManager>().active.emplace("x0", event(0.0f)); },
       100, 0, 0},
      {"amount 0.6 truncated to nothing",
       [&](ecs::World& w, ecs::Entity) { w.fetch_mut<gameevents::EventManager>().active.emplace("x", event(0.6f)); },
       1, 0, 0},
      {"idle 299.9 s", [&](ecs::World& w, ecs::Entity p) { idle(w, p, 299.9, 999.0); }, 100, 100, 100},
      {"idle 300 s", [&](ecs::World& w, ecs::Entity p) { idle(w, p, 300.0, 999.0); }, 100, 0, 0},
      {"last input 300 s ago", [&](ecs::World& w, ecs::Entity p) { idle(w, p, 0.0, 700.0); }, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExperienceWorld w;
    // Set up after player(), so the tick that applies level 1 runs without the hat, buff, skill,
    // event or idleness of the case.
    const ecs::Entity p = w.player();
    if (c.setup) c.setup(w.world, p);
    w.grant(p, c.grant);
    w.tick();
    EXPECT_EQ(w.experience(p).current_exp.value, c.exp);
    EXPECT_EQ(w.score(p), c.score);
    // The announcement depends on the experience and not on the score: the score skill row has a
    // score of 0 and still gives one event.
    EXPECT_EQ(w.increased.read(w.world).size(), c.exp > 0 ? 1u : 0u);
  }
}

TEST(ExperienceGrants, BaseAmountsByKind) {
  struct Case {
    ExperienceKind kind;
    std::int32_t amount, exp;
  };
  // Build, craft, damage and repair use the component's own amounts, so damage of 3 still gives 2.
  // A kill adds its amount to the fixed 10, 25 + 10 = 35, and a direct grant counts as it is.
  const Case cases[] = {
      {ExperienceKind::Build, 0, 10}, {ExperienceKind::Craft, 0, 1},   {ExperienceKind::Damage, 3, 2},
      {ExperienceKind::Repair, 0, 1}, {ExperienceKind::Kill, 25, 35}, {ExperienceKind::Direct, 42, 42},
  };
  for (const Case& c : cases) {
    ExperienceWorld w;
    const ecs::Entity p = w.player();
    w.grant(p, c.amount, c.kind);
    w.tick();
    EXPECT_EQ(w.experience(p).current_exp.value, c.exp) << static_cast<int>(c.kind);
  }
}

// Sums that used to wrap: they now stop at the end of the range.
TEST(ExperienceGrants, SumsSaturateInsteadOfWrapping) {
  // The sum is held between 0 and the 32-bit maximum: -5 + 2 would be -3 and becomes 0.
  EXPECT_EQ(add_experience(kMaxI32 - 5, 10), kMaxI32);
  EXPECT_EQ(add_experience(-5, 2), 0);
  EXPECT_EQ(add_experience(5, 5), 10);

  ExperienceWorld w;
  // Experience can't exceed a threshold equal to the largest value, so no level is gained and the
  // saturated sum stays visible.
  const auto no_levels = [](ExperienceComponent& e) { e.formula_exp = compile_formula("2147483647").value(); };
  const ecs::Entity p = w.player(no_levels);
  // 10 short of the end, and the score below is 3 short of its own; the grant of 100 runs past
  // both.
  w.world.get_mut<ExperienceComponent>(p)->current_exp.set(kMaxI32 - 10);
  w.world.get_mut<score::ScoreComponent>(p)->score.set(std::numeric_limits<std::uint32_t>::max() - 3);
  w.grant(p, 100);
  w.tick();
  EXPECT_EQ(w.experience(p).current_exp.value, kMaxI32);
  EXPECT_EQ(w.experience(p).level.value, 1);
  EXPECT_EQ(w.score(p), std::numeric_limits<std::uint32_t>::max());

  // A kill worth the whole range plus the kill experience is the whole range.
  const ecs::Entity q = w.player();
  // The fixed 10 for the kill would push the sum past the range. The thresholds of levels 1 to 29
  // add up to 59450, so the saturated amount still reaches the default cap of 30.
  w.grant(q, kMaxI32, ExperienceKind::Kill);
  w.tick();
  EXPECT_EQ(w.experience(q).level.value, 30);
}

TEST(ExperienceLevels, AThresholdOfZeroOrLessEndsTheLevelUpLoop) {
  // Experience of 5 lies above both thresholds, but subtracting 0 takes nothing off and
  // subtracting -10 adds to it. No level is given and the 5 is kept.
  for (const char* formula : {"0", "-10"}) {
    ExperienceWorld w;
    const ecs::Entity p = w.player([&](ExperienceComponent& e) { e.formula_exp = compile_formula(formula).value(); });
    w.grant(p, 5);
    w.tick();
    EXPECT_EQ(w.experience(p).level.value, 1) << formula;
    EXPECT_EQ(w.experience(p).current_exp.value, 5) << formula;
  }
}

TEST(ExperienceLevels, HealthRescalesOnlyFromAMaximumOfAtLeastOneHundredth) {
  struct Case {
    float health, max_health, new_health, new_max;
  };
  // Normally health keeps its share of the maximum: 50 * 102 / 100 = 51. With a maximum of 0 that
  // would divide by zero, and with 0.005 it would lift 0.004 to about 1.6. Below the bound health
  // stays put while the maximum still grows by 2.
  const Case cases[] = {{50.0f, 100.0f, 51.0f, 102.0f}, {0.0f, 0.0f, 0.0f, 2.0f}, {0.004f, 0.005f, 0.004f, 2.005f}};
  for (const Case& c : cases) {
    ExperienceComponent experience = default_level_formulas();
    health::HealthComponent health{{c.health, true, false}, {c.max_health, true, false}};
    apply_level_formulas(experience, &health, nullptr);
    EXPECT_FLOAT_EQ(health.health.value, c.new_health) << c.max_health;
    EXPECT_FLOAT_EQ(health.max_health.value, c.new_max) << c.max_health;
  }
  // Stamina below the bound is left as it is.
  ExperienceComponent experience = default_level_formulas();
  stamina::StaminaComponent stamina;
  // Either pointer may be null, and that stat is then skipped. Unlike health, a stamina maximum of
  // 0 does not grow, and the NaN check catches a rescale by 0 / 0.
  apply_level_formulas(experience, nullptr, &stamina);
  EXPECT_FLOAT_EQ(stamina.max_stamina.value, 0.0f);
  EXPECT_FALSE(std::isnan(stamina.stamina.value));
}

TEST(ExperienceLevels, FormulasSeeTheLevelNamesAndAFailedFormulaLeavesItsStat) {
  ExperienceComponent experience = default_level_formulas();
  // At level 3 the clamp gets 3 * 0.4 = 1.2 and returns 1. The term times 0 adds nothing to the
  // value, but next_level_exp has to resolve for the formula to succeed.
  experience.formula_damage = compile_formula("clamp01(level * 0.4) + next_level_exp * 0").value();
  // Compiles, because names are looked up only on evaluation; it fails there, and the power bonus
  // keeps its 0.
  experience.formula_power = compile_formula("unknown_name + 1").value();
  experience.formula_exp = compile_formula("conf_level_max * 10 + level").value();
  experience.level.set(3);
  apply_level_formulas(experience, nullptr, nullptr);
  // The level counts as applied even though one formula failed. The new threshold is 30 * 10 + 3 =
  // 303.
  EXPECT_EQ(experience.applied_level, 3);
  EXPECT_FLOAT_EQ(experience.damage_bonus, 1.0f);
  EXPECT_FLOAT_EQ(experience.power_bonus, 0.0f);
  EXPECT_EQ(experience.next_level_exp, 303);
}

TEST(ExperienceSettingsReader, AMissingLevelCapMeansThirty) {
  struct Case {
    const char* json;
    std::int32_t level_max;
  };
  // The reader gets the whole configuration and finds the section by its prefix, here for the
  // player entity.
  const Case cases[] = {{R"({"entities": {"player": {"exp": {}}}})", 30},
                        {R"({"entities": {"player": {"exp": {"level_max": 12}}}})", 12}};
  for (const Case& c : cases) {
    ExperienceComponent experience = default_level_formulas();
    read_experience_component(experience, "entities.player", Config::from_json_text(c.json).value());
    EXPECT_EQ(experience.conf_level_max, c.level_max) << c.json;
  }
}

TEST(ExperienceLogin, TheAccountWinsWhenAheadElseTheProgressIsMarked) {
  struct Case {
    std::int32_t account_level, account_exp;
    std::int32_t level, current_exp;
    std::uint8_t progress_state;
  };
  // The adopted level is marked as well (its flags are set): reporting it back is harmless.
  const Case cases[] = {{5, 40, 5, 40, 1}, {1, 0, 1, 0, 1}, {0, 0, 1, 0, 1}};
  for (const Case& c : cases) {
    ExperienceWorld w;
    const ecs::Entity p = w.player();
    backend::UserData account;
    account.id = "u1";
    account.level = c.account_level;
    account.experience = c.account_exp;
    authentication::auth_cache_insert(w.world.fetch_mut<authentication::AuthCache>(), account, p);
    // The component's id has to match the cache entry, since the cache is keyed by it.
    w.world.insert(p, authentication::AuthenticationComponent{"u1"});
    auto& user = w.world.fetch_mut<authentication::AuthCache>().users.at("u1");
    // Cleared so that even level 1 with no experience is better than the recorded best and gets
    // marked.
    user.best_level = 0;
    user.best_experience = 0;
    w.world.fetch_mut<ecs::EventChannel<authentication::AuthorizedEvent>>().write({p});
    w.tick();
    EXPECT_EQ(w.experience(p).level.value, c.level) << c.account_level;
    EXPECT_EQ(w.experience(p).current_exp.value, c.current_exp);
    EXPECT_EQ(user.progress_state, c.progress_state);
    EXPECT_EQ(user.best_level, c.level);
    EXPECT_EQ(user.best_entity, p);
  }
}

TEST(ExperienceLogin, ABestProgressIsKeptForTheRankReportUnlessForced) {
  ExperienceWorld w;
  const ecs::Entity p = w.player();
  backend::UserData account;
  account.id = "u1";
  authentication::auth_cache_insert(w.world.fetch_mut<authentication::AuthCache>(), account, p);
  w.world.insert(p, authentication::AuthenticationComponent{"u1"});
  // A reference into the cache, so the checks after each tick see what the step wrote to the
  // entry.
  auto& user = w.world.fetch_mut<authentication::AuthCache>().users.at("u1");
  // 240 passes the threshold of 230 and leaves 10 at level 2, which becomes the recorded best.
  w.grant(p, 240);
  w.tick();
  EXPECT_EQ(user.progress_state, 1);
  EXPECT_EQ(user.best_level, 2);
  EXPECT_EQ(user.best_experience, 10);

  // In this state the recorded best is held: the player goes on to 15, but best_experience stays
  // at 10.
  user.progress_state = 2;
  w.grant(p, 5);
  w.tick();
  EXPECT_EQ(user.best_experience, 10);
}

}  // namespace
}  // namespace velmoran::modules::experience

// The illusion hat: the trigger below a fifth of the health, the release
// from traps, the phases and their timers, and the hits it keeps off.
#include "modules/illusionhat/systems/illusionhatsystem.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/argconfig/config.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/hats/hat_world.h"

namespace velmoran::modules::illusionhat {
namespace {

using damage::testing::HatWorld;
namespace item = inventory::item;
using State = IllusionHatState;

// A power of two, so that the timers run down exactly.
constexpr double kTick = 0.125;

// Two players at full health, of whom only the wearer has the hat on. The default times are whole
// numbers of ticks at 0.125: invulnerable 2, invisible 4, cooldown 8.
struct IllusionWorld : HatWorld {
  IllusionHatSystem system;
  ecs::Entity wearer, other;

  explicit IllusionWorld(IllusionHatSettings settings = {.invisibility_time = 0.5,
                                                         .invulnerability_time = 0.25,
                                                         .cooldown_time = 1.0})
      : system(settings) {
    prepare<IllusionHatSystem>();
    wearer = player(100.0f);
    other = player(100.0f);
    wear(wearer, item::IllusionHat);
    world.fetch_mut<core::gameworld::Time>().delta = kTick;
    world.maintain();
  }
  // Stamina starts at 30 of 100 in low mode, so that a refill to the maximum and the leaving of
  // low mode both show as changes.
  ecs::Entity player(float health) {
    const ecs::Entity e = receiver(health);
    inventory_of(e);
    world.insert(e, visibility::VisibilityComponent{});
    world.insert(e, character::InputComponent{});
    world.insert(e, building::BuilderComponent{});
    stamina::StaminaComponent stamina;
    stamina.stamina.value = 30.0f;
    stamina.max_stamina.value = 100.0f;
    stamina.low_mode = true;
    world.insert(e, stamina);
    return e;
  }
  // Writes the health directly and queues no hit, so the trigger is tested on the health value
  // alone and events() stays as the test filled it.
  void hurt_to(ecs::Entity e, float health) { world.get_mut<health::HealthComponent>(e)->health.value = health; }
  // Runs one tick: the step, then the world maintenance.
  void tick() {
    // Only the total moves here; the delta the timers run down by stays at kTick from the
    // constructor.
    world.fetch_mut<core::gameworld::Time>().total += kTick;
    system.run(world);
    world.maintain();
  }
  // Empty when the wearer has no effect record, which is how both "never triggered" and "cooldown
  // over" look from outside.
  std::optional<State> state() const {
    const auto* effect = world.get<IllusionHatComponent>(wearer);
    return effect ? std::optional<State>(effect->state) : std::nullopt;
  }
  // Needs an effect record on the wearer, so it is read only where the state is known to be
  // present.
  double timer() const { return world.get<IllusionHatComponent>(wearer)->timer; }
  // Reads the broadcast queue without draining it, so notices add up over ticks. A test that wants
  // only the new ones clears the queue first.
  std::vector<std::uint64_t> death_notices() {
    std::vector<std::uint64_t> out;
    for (auto& entry : world.fetch_mut<network::NetworkBroadcastQueue>().items) {
      auto* message = std::get_if<protos::AnyMessage>(&entry.payload);
      if (message == nullptr) continue;
      if (const auto* notice = message->as<protos::RPCObjectSimulateDeath>()) out.push_back(notice->id);
    }
    return out;
  }
  const stamina::StaminaComponent& stamina_of(ecs::Entity e) const { return *world.get<stamina::StaminaComponent>(e); }
  std::vector<ecs::Entity> targets() {
    std::vector<ecs::Entity> out;
    for (const auto& hit : events()) out.push_back(hit.to);
    return out;
  }
};

TEST(IllusionHat, TriggersBelowAFifthOfTheMaximum) {
  struct Case {
    const char* name;
    float health, max_health;
    bool hat;
    bool triggers;
  };
  // The comparison is strict: 20 / 100 is exactly a fifth and does nothing, 19 / 100 triggers. The
  // last row guards the division: -1 / -10 gives 0.1, which is below a fifth, yet a maximum that
  // is not positive must not trigger.
  const Case cases[] = {
      {"25 %", 25.0f, 100.0f, true, false},
      {"exactly 20 %", 20.0f, 100.0f, true, false},
      {"19 %", 19.0f, 100.0f, true, true},
      {"19 % without the hat", 19.0f, 100.0f, false, false},
      {"maximum 0: no share, no trigger", 0.0f, 0.0f, true, false},
      {"negative maximum", -1.0f, -10.0f, true, false},
  };
  for (const Case& c : cases) {
    IllusionWorld w;
    if (!c.hat) w.take_hat_off(w.wearer);
    w.hurt_to(w.wearer, c.health);
    w.world.get_mut<health::HealthComponent>(w.wearer)->max_health.value = c.max_health;
    // One bare run, without advancing the clock or maintaining the world: the record is readable
    // at once, and its timer still holds the full 0.25 because the triggering run takes nothing
    // off it.
    w.system.run(w.world);
    const auto& visibility = w.world.get<visibility::VisibilityComponent>(w.wearer)->visibility;
    if (!c.triggers) {
      EXPECT_FALSE(w.state()) << c.name;
      EXPECT_TRUE(w.death_notices().empty()) << c.name;
      EXPECT_EQ(visibility.value, 1.0f) << c.name;
      continue;
    }
    EXPECT_EQ(w.state(), State::Invulnerable) << c.name;
    EXPECT_DOUBLE_EQ(w.timer(), 0.25) << c.name;
    EXPECT_EQ(w.death_notices(), std::vector<std::uint64_t>{w.id(w.wearer)}) << c.name;
    EXPECT_EQ(visibility.value, 0.0f) << c.name;
    EXPECT_TRUE(visibility.dirty) << c.name;
    // Full stamina, out of the low mode.
    EXPECT_EQ(w.stamina_of(w.wearer).stamina.value, 100.0f) << c.name;
    EXPECT_TRUE(w.stamina_of(w.wearer).stamina.dirty) << c.name;
    EXPECT_FALSE(w.stamina_of(w.wearer).low_mode) << c.name;
  }
}

TEST(IllusionHat, HitsOnTheWearerAreDroppedWhileItIsInvulnerable) {
  IllusionWorld w;
  w.hurt_to(w.wearer, 10.0f);
  w.hit(w.other, w.wearer, 1.0f);
  w.hit(w.wearer, w.other, 2.0f);
  w.hit(w.other, w.wearer, 3.0f);
  w.hit(w.other, w.other, 4.0f);
  // The hits were queued before the hat triggered, and the same run already drops those on the
  // wearer. Of damages 1, 2, 3 and 4, the 2 dealt by the wearer and the 4 between others remain,
  // in their order.
  w.system.run(w.world);  // the tick it triggers
  EXPECT_EQ(w.targets(), (std::vector{w.other, w.other}));
  EXPECT_EQ(w.events()[0].damage, 2.0f);
  EXPECT_EQ(w.events()[1].damage, 4.0f);
  w.world.maintain();

  w.events().clear();
  w.hit(w.other, w.wearer);
  // A phase ends only when its timer is below 0, so 0.25 at 0.125 a tick takes three ticks: 0.125,
  // 0, then -0.125.
  w.tick();  // 0.25 - 0.125
  EXPECT_TRUE(w.events().empty());
  w.tick();  // 0: not yet over
  EXPECT_EQ(w.state(), State::Invulnerable);
  w.tick();  // below 0: invisible, hits land again
  EXPECT_EQ(w.state(), State::Invisible);
  // The wearer still has 10 of 100 health here, but while its effect record exists the low health
  // does not trigger the hat afresh, so this hit stays in the queue.
  w.hit(w.other, w.wearer);
  w.tick();
  EXPECT_EQ(w.targets(), (std::vector{w.wearer}));
}

TEST(IllusionHat, TheWearerSlipsOutOfEveryTrapThatHoldsIt) {
  IllusionWorld w;
  // Fills both marks of a catch, the held entity and the trapped id, since the release has to
  // clear the two together.
  auto trap_holding = [&](ecs::Entity held) {
    const ecs::Entity trap = w.world.create_entity();
    traps::TrapComponent component;
    component.held = traps::TrapHold{held, std::nullopt};
    component.trapped_id.value = w.id(held);
    w.world.insert(trap, std::move(component));
    return trap;
  };
  const ecs::Entity first = trap_holding(w.wearer);
  const ecs::Entity second = trap_holding(w.wearer);
  const ecs::Entity elsewhere = trap_holding(w.other);
  // A trap that holds no one must survive, as must the one holding the other player: only traps
  // holding the wearer are deleted.
  const ecs::Entity empty = w.world.create_entity();
  w.world.insert(empty, traps::TrapComponent{});
  w.world.maintain();
  w.hurt_to(w.wearer, 5.0f);
  w.system.run(w.world);
  for (const ecs::Entity trap : {first, second}) {
    const traps::TrapComponent* component = w.world.get<traps::TrapComponent>(trap);
    ASSERT_NE(component, nullptr);  // deleted, gone at the maintenance
    EXPECT_FALSE(component->held);
    EXPECT_FALSE(component->trapped_id.value);
    EXPECT_TRUE(component->trapped_id.dirty);
  }
  w.world.maintain();
  EXPECT_FALSE(w.world.is_alive(first));
  EXPECT_FALSE(w.world.is_alive(second));
  EXPECT_TRUE(w.world.is_alive(elsewhere));
  EXPECT_TRUE(w.world.is_alive(empty));
  EXPECT_EQ(w.world.get<traps::TrapComponent>(elsewhere)->held->entity, w.other);
}

TEST(IllusionHat, ActingWhileInvisibleEndsThePhaseAndSpendsAllStamina) {
  struct Case {
    const char* name;
    bool primary, building;
  };
  const Case cases[] = {{"primary action", true, false}, {"building", false, true}};
  for (const Case& c : cases) {
    IllusionWorld w;
    // With 3.0 left on the timer, one tick cannot end the phase by itself, so a change of state
    // can only come from the action. Health is full, so no trigger interferes.
    w.world.insert(w.wearer, IllusionHatComponent{State::Invisible, 3.0});
    auto& stamina = *w.world.get_mut<stamina::StaminaComponent>(w.wearer);
    stamina.stamina.value = 60.0f;
    stamina.low_mode = false;
    w.world.get_mut<character::InputComponent>(w.wearer)->primary_action = c.primary;
    if (c.building) w.world.get_mut<building::BuilderComponent>(w.wearer)->requests.emplace_back();
    // run() is called directly and does not move the clock, so the spend time must be exactly this
    // value.
    w.world.fetch_mut<core::gameworld::Time>().total = 42.0;
    w.system.run(w.world);
    EXPECT_EQ(w.state(), State::Cooldown) << c.name;
    // The cooldown starts at its full length; the tick that ends the invisible phase takes nothing
    // off it.
    EXPECT_DOUBLE_EQ(w.timer(), 1.0) << c.name;
    EXPECT_EQ(w.stamina_of(w.wearer).stamina.value, 0.0f) << c.name;
    EXPECT_TRUE(w.stamina_of(w.wearer).stamina.dirty) << c.name;
    EXPECT_TRUE(w.stamina_of(w.wearer).low_mode) << c.name;
    EXPECT_DOUBLE_EQ(w.stamina_of(w.wearer).last_spend_time, 42.0) << c.name;
  }
}

TEST(IllusionHat, HatOffStartsACooldownThatStandsStillUntilTheHatIsBack) {
  for (const State from : {State::Invulnerable, State::Invisible, State::Finished}) {
    IllusionWorld w;
    // The 0.2 left over matches no configured time, so a timer of 1.0 afterwards shows that the
    // remainder was dropped and a whole cooldown began.
    w.world.insert(w.wearer, IllusionHatComponent{from, 0.2});
    w.take_hat_off(w.wearer);
    w.tick();
    EXPECT_EQ(w.state(), State::Cooldown);
    EXPECT_DOUBLE_EQ(w.timer(), 1.0);
    // 20 ticks are 2.5 seconds, more than twice the cooldown, so a timer that ran without the hat
    // would have ended by now.
    for (int i = 0; i < 20; ++i) w.tick();
    EXPECT_DOUBLE_EQ(w.timer(), 1.0) << "the cooldown stands still while the hat is off";

    w.wear(w.wearer, item::IllusionHat);
    // 8 * 0.125 = 1.0 brings the timer to exactly 0, which still counts as cooldown; the ninth
    // tick takes it below.
    for (int i = 0; i < 8; ++i) w.tick();
    EXPECT_EQ(w.state(), State::Cooldown);
    EXPECT_DOUBLE_EQ(w.timer(), 0.0);
    w.tick();  // below 0: finished, removed at the maintenance
    EXPECT_FALSE(w.state());
  }
}

TEST(IllusionHat, WithAllTimesZeroEachPhaseLastsOneTickAndItTriggersOnlyWhenReady) {
  // With every time at 0, the first tick after entering a phase already makes its timer -0.125, so
  // each tick moves on by one phase.
  IllusionWorld w(IllusionHatSettings{});
  w.hurt_to(w.wearer, 1.0f);
  w.tick();
  EXPECT_EQ(w.state(), State::Invulnerable);
  w.tick();
  EXPECT_EQ(w.state(), State::Invisible);
  w.tick();
  EXPECT_EQ(w.state(), State::Cooldown);
  // Drops the notice of the first trigger, so any notice found later belongs to a second one.
  w.world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
  w.tick();
  // Finished, the record removed at this maintenance: the still hurt wearer
  // was not triggered again in the meantime.
  EXPECT_FALSE(w.state());
  EXPECT_TRUE(w.death_notices().empty());
  // The record is gone and health is still 1 of 100, so the hat triggers again, with one new
  // notice.
  w.tick();
  EXPECT_EQ(w.state(), State::Invulnerable);
  EXPECT_EQ(w.death_notices().size(), 1u);
}

TEST(IllusionHat, MissingSettingsCountAsZero) {
  // Even the enclosing "hats" object is absent here, and reading must still give zeros instead of
  // failing.
  const IllusionHatSettings settings = read_illusion_hat_settings(*Config::from_json_text("{}"));
  EXPECT_EQ(settings.invisibility_time, 0.0);
  EXPECT_EQ(settings.invulnerability_time, 0.0);
  EXPECT_EQ(settings.cooldown_time, 0.0);
  // The keys end in "_timeout" while the fields end in "_time". Three different values show that
  // no two are swapped, and whole numbers are read as well as fractions.
  const IllusionHatSettings read = read_illusion_hat_settings(*Config::from_json_text(
      R"({"hats": {"illusionhat": {"invisibility_timeout": 5, "invulnerability_timeout": 1.5,
                                   "cooldown_timeout": 60}}})"));
  EXPECT_EQ(read.invisibility_time, 5.0);
  EXPECT_EQ(read.invulnerability_time, 1.5);
  EXPECT_EQ(read.cooldown_time, 60.0);
}

}  // namespace
}  // namespace velmoran::modules::illusionhat

// The actions that change health: their argument records, who they accept
// and what they do.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "modules/actions/health_actions.h"
#include "modules/actions/action_world.h"

namespace velmoran::modules::actions {
namespace health_actions_test_cases {

using testing::ActionWorld;
using testing::args;

TEST(ActionHealArgs, ReadsTablesAndArrays) {
  struct Case {
    const char* json;
    std::optional<float> heal;  // none: the value does not read
    const char* error = "";
  };
  const Case cases[] = {
      {R"({"heal": 5})", 5.0f},
      {R"({})", 0.0f},
      {R"([])", 0.0f},
      {R"({"heal": 5, "more": true})", 5.0f},
      {R"([7, 8])", 7.0f},
      {R"({"heal": "2.5"})", 2.5f},
      {"5", std::nullopt, "invalid type: integer `5`, expected struct ActionHealArgs"},
      {R"("heal")", std::nullopt, "invalid type: string \"heal\", expected struct ActionHealArgs"},
      {"null", std::nullopt, "invalid type: unit value, expected struct ActionHealArgs"},
      {R"({"heal": "much"})", std::nullopt, "invalid type: string \"much\", expected f32"},
  };
  for (const Case& c : cases) {
    const auto read = read_action_heal_args(nlohmann::json::parse(c.json));
    ASSERT_EQ(read.has_value(), c.heal.has_value()) << c.json;
    if (c.heal) {
      EXPECT_EQ(read->heal, *c.heal) << c.json;
    } else {
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
}

TEST(HealAction, HealsUpToTheMaximumWhenFarEnoughFromIt) {
  struct Case {
    float health;
    float max_health;
    float heal;
    float after;
    bool consumed;
  };
  const Case cases[] = {
      {95.0f, 100.0f, 20.0f, 100.0f, true},
      {99.95f, 100.0f, 20.0f, 99.95f, false},   // within 0.1 of full
      {100.0f, 100.0f, 20.0f, 100.0f, false},   // full
      {150.0f, 100.0f, 20.0f, 100.0f, true},    // above the maximum: capped
      {50.0f, 100.0f, -80.0f, -30.0f, true},    // a negative heal is not held at 0
      {50.0f, 100.0f, 0.0f, 50.0f, true},
      {0.0f, 100.0f, 20.0f, 0.0f, false},       // dead by health
  };
  for (const Case& c : cases) {
    ActionWorld w;
    const ecs::Entity e = w.with_health(c.health, c.max_health);
    w.hold(e, 7, 2);
    w.world.get_mut<health::HealthComponent>(e)->health.dirty = false;
    w.queue(e, "heal", args(R"({"heal": )" + std::to_string(c.heal) + "}")).active_item = 7;
    w.tick();
    const auto& health = w.world.get<health::HealthComponent>(e)->health;
    EXPECT_FLOAT_EQ(health.value, c.after) << c.health << " + " << c.heal;
    EXPECT_EQ(health.dirty, c.consumed) << c.health << " + " << c.heal;
    EXPECT_EQ(w.held(e), c.consumed ? 1u : 2u) << c.health << " + " << c.heal;
    EXPECT_EQ(w.pending(e, "heal"), nullptr);
  }
}

TEST(HealAction, ADeadOrHealthlessInvokerIsNotHealed) {
  ActionWorld w;
  const ecs::Entity dead = w.with_health(50.0f);
  const ecs::Entity healthless = w.world.create_entity();
  w.queue(dead, "heal", args(R"({"heal": 10})"));
  w.queue(healthless, "heal", args(R"({"heal": 10})"));
  w.world.delete_entity(dead);
  w.tick();
  EXPECT_EQ(w.pending(healthless, "heal"), nullptr);
}

}  // namespace health_actions_test_cases
}  // namespace velmoran::modules::actions

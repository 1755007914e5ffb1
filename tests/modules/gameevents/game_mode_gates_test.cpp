// The systems that the game mode switches off: in a mode that switches one
// off it returns at the very start of its run and so records no run time; in
// every other mode it runs and records one. Each landed system of the gate
// table runs once in each of the seven modes.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/game_mode.h"
#include "core/gameworld/resources.h"
#include "modules/damage/systems/gamemode_damage_filter.h"
#include "modules/evententityspawner/systems/evententities.h"
#include "modules/night/systems/night_events.h"
#include "modules/serialization/systems/serialization.h"
#include "modules/teams/systems/team_management.h"
#include "modules/trade/systems/trade_system.h"
#include "modules/weapons/systems/spidersword.h"

namespace velmoran {
namespace {

using core::gameworld::GameMode;

// Runs one system of type S once in a world in `mode`; true when it recorded
// its run time.
template <class S>
bool runs_in(GameMode mode) {
  ecs::World world;
  ecs::ensure_access<S>(world);
  world.insert_resource(core::gameworld::GameModeResource{mode});
  world.insert_resource(core::gameworld::PerfStatistics{});
  world.insert_resource(core::gameworld::Time{0.05, 10.0});
  const Config config;
  S system = [&] {
    if constexpr (std::is_constructible_v<S, const Config&>) {
      return S(config);
    } else {
      return S();
    }
  }();
  if constexpr (requires { system.setup(world); }) system.setup(world);
  system.run(world);
  return world.fetch<core::gameworld::PerfStatistics>().records.contains(S::timer_name);
}

struct Gate {
  std::string_view system;
  std::function<bool(GameMode)> runs;
  std::set<GameMode> off;
};

TEST(GameModeGatesTest, EachSystemIsOffInExactlyItsModes) {
  const std::vector<Gate> gates = {
      {"spidersword", runs_in<modules::weapons::SpiderSwordSystem>, {GameMode::Trade}},
      {"evententities", runs_in<modules::evententityspawner::EventEntitySpawnSystem>,
       {GameMode::Trade, GameMode::Vizedivizi}},
      {"team_management", runs_in<modules::teams::TeamManagementSystem>,
       {GameMode::Trade, GameMode::Solo, GameMode::BattleRoyale}},
      {"night_events", runs_in<modules::night::NightEventSystem>,
       {GameMode::Pvp, GameMode::BattleRoyale, GameMode::Vizedivizi}},
      {"serialization", runs_in<modules::serialization::SerializationSystem>, {GameMode::Pvp, GameMode::BattleRoyale}},
      {"trade", runs_in<modules::trade::TradeSystem>, {GameMode::BattleRoyale}},
  };
  for (const Gate& gate : gates) {
    for (unsigned number = 0; number < 7; ++number) {
      const auto mode = static_cast<GameMode>(number);
      EXPECT_EQ(gate.runs(mode), !gate.off.contains(mode))
          << gate.system << " in " << core::gameworld::game_mode_name(mode);
    }
  }
}

// The game-mode damage filter runs in every mode but filters only in trade:
// a hit between two unrelated entities is dropped there and kept elsewhere.
TEST(GameModeGatesTest, OnlyTradeFiltersTheDamageList) {
  for (unsigned number = 0; number < 7; ++number) {
    const auto mode = static_cast<GameMode>(number);
    ecs::World world;
    ecs::ensure_access<modules::damage::GameModeDamageFilterSystem>(world);
    world.insert_resource(core::gameworld::GameModeResource{mode});
    modules::damage::DamageEvent hit;
    hit.from = world.create_entity();
    hit.to = world.create_entity();
    hit.damage = 5.0f;
    world.fetch_mut<modules::damage::DamageEvents>().events.push_back(std::move(hit));
    modules::damage::GameModeDamageFilterSystem{}.run(world);
    EXPECT_EQ(world.fetch<modules::damage::DamageEvents>().events.size(), mode == GameMode::Trade ? 0u : 1u)
        << core::gameworld::game_mode_name(mode);
  }
}

}  // namespace
}  // namespace velmoran

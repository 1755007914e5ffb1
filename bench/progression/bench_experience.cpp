// One tick of the experience and skill tree steps on one core: 1,000 players
// (with inventories, buffs, skill trees, activity, scores and connections) and
// 5,000 levelling creatures, 2,000 experience grants a tick spread over them.
// A few players pick a skill each tick. The grants and picks are written and
// the players' outboxes emptied outside the timing.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/experience/settings.h"
#include "modules/experience/systems/experience.h"
#include "modules/network/protos/main.msg.h"
#include "modules/skilltree/systems/skill_tree.h"
#include "utils/random.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules;

constexpr int kPlayers = 1000;
constexpr int kCreatures = 5000;
constexpr int kGrantsPerTick = 2000;

skilltree::SkillTreeConfig tree_config() {
  using progression::SkillKind;
  return skilltree::SkillTreeConfig{
      .sets = {{SkillKind::speed5, SkillKind::stamina, SkillKind::coins50, SkillKind::health15},
               {SkillKind::damage5, SkillKind::lowheat, SkillKind::lowcold, SkillKind::coins100},
               {SkillKind::speed10, SkillKind::health30, SkillKind::fastbuild, SkillKind::lowradiation}},
      .exp = {300, 600, 1000},
      .health15_increase = 15.0f,
      .health30_increase = 30.0f};
}

void BM_ExperienceAndSkillTreeTick(benchmark::State& state) {
  random::seed_thread_generator(46);
  ecs::World world;
  ecs::ensure_access<experience::ExperienceSystem>(world);
  ecs::ensure_access<skilltree::SkillTreeSystem>(world);
  world.fetch_mut<core::gameworld::Time>().total = 100.0;

  std::vector<ecs::Entity> receivers;
  for (int i = 0; i < kPlayers; ++i) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, experience::default_level_formulas());
    world.insert(e, health::HealthComponent{{100.0f, true, false}, {100.0f, true, false}});
    stamina::StaminaComponent stamina;
    stamina.max_stamina.set(100.0f);
    stamina.stamina.set(100.0f);
    world.insert(e, stamina);
    world.insert(e, score::ScoreComponent{});
    world.insert(e, network::NetworkComponent{});
    world.insert(e, progression::SkillTreeComponent{});
    world.insert(e, inventory::InventoryComponent{});
    world.insert(e, buff::BuffComponent{});
    world.insert(e, activity::ActivityComponent{.idle_time = 1.0, .last_activity_time = 99.0});
    receivers.push_back(e);
  }
  for (int i = 0; i < kCreatures; ++i) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, experience::default_level_formulas());
    world.insert(e, health::HealthComponent{{50.0f, true, false}, {50.0f, true, false}});
    receivers.push_back(e);
  }
  world.maintain();

  experience::ExperienceSystem experience_step(experience::ExperienceSettings{
      .pilothat_bonus = 0.5f, .score_skill_factor = 1.2f, .scorehat_bonus = 0.5f,
      .experience_skill_score_factor = 1.2f, .experience_buff_bonus = 0.5f, .experience_skill_bonus = 0.15f});
  skilltree::SkillTreeSystem tree_step(tree_config());
  const auto tick = [&] {
    experience_step.run(world);
    tree_step.run(world);
  };
  tick();  // readers open, new trees set up, level 1 applied

  auto& grants = world.fetch_mut<ecs::EventChannel<experience::ExperienceEvent>>();
  auto& networks = world.write<network::NetworkComponent>();
  std::uint64_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int g = 0; g < kGrantsPerTick; ++g) {
      // Players get half the grants; the kinds and amounts vary as in play.
      const std::size_t target = g % 2 == 0 ? next % kPlayers : kPlayers + next % kCreatures;
      ++next;
      const auto kind = static_cast<experience::ExperienceKind>(next % 6);
      grants.write(experience::ExperienceEvent{kind, static_cast<std::int32_t>(next % 40), receivers[target], {}});
    }
    for (auto [e, network] : ecs::join(world.entities(), networks)) {
      network.outgoing.clear();
      network.received.clear();
    }
    // A few players pick a skill each tick (a pick is taken only while an offer is open).
    for (int pick = 0; pick < 10; ++pick) {
      protos::InputSelectSkill message;
      message.skill_idx = pick % 2;
      networks.get_mut(receivers[(next + pick * 97) % kPlayers])->received.push_back(protos::make_message(message));
    }
    state.ResumeTiming();
    tick();
  }
  state.counters["grants"] = kGrantsPerTick;
}
BENCHMARK(BM_ExperienceAndSkillTreeTick)->Unit(benchmark::kMicrosecond);

}  // namespace

// Death spawns: the draw of an entry, the settings reader, the system and the
// deferred spawns it queues.
#include "modules/deathspawn/systems/deathspawn.h"

#include <gtest/gtest.h>

#include <vector>

#include "entities/components.h"
#include "entities/landmarks.h"
#include "core/argconfig/settings_reader.h"
#include "modules/deathspawn/settings.h"
#include "modules/deathspawn/spawn.h"
#include "modules/experience/components.h"
#include "modules/hierarchy/components.h"
#include "modules/transform/components.h"
#include "utils/random.h"

namespace velmoran::modules::deathspawn {
namespace deathspawn_cases {

using entities::EntityType;

// A seed after which the next draw from 0 to 100 is `r`.
std::uint32_t seed_drawing(std::uint64_t r) {
  for (std::uint32_t seed = 0;; ++seed) {
    random::seed_thread_generator(seed);
    if (random::uniform_below(101) == r) return seed;
  }
}

DeathSpawnComponent entries(std::vector<std::int32_t> chances) {
  DeathSpawnComponent component;
  for (std::size_t i = 0; i < chances.size(); ++i) {
    component.death_entity_set.push_back({chances[i], {{EntityType::SpawnPoint, i + 1}}});
  }
  return component;
}

TEST(DeathSpawn, TheDrawPicksTheEntryWhoseRunningSumPassesIt) {
  struct Case {
    std::vector<std::int32_t> chances;
    std::uint64_t r;
    std::optional<std::uint64_t> picked;  // the count of the picked entry
  } cases[] = {
      {{50, 50}, 0, 1},   {{50, 50}, 49, 1},  {{50, 50}, 50, 2}, {{50, 50}, 99, 2},
      {{50, 50}, 100, std::nullopt},          {{0, 101}, 0, 2},  {{101, 30}, 100, 1},
      {{}, 3, std::nullopt},
      // Chances near the 32-bit limit still add up without wrapping.
      {{100, 2147483647, 5}, 100, 2},  {{-2147483647, 2147483647, 2147483647}, 100, 3},
  };
  for (const auto& c : cases) {
    random::seed_thread_generator(seed_drawing(c.r));
    const auto picked = pick_entity_set_entry(entries(c.chances));
    ASSERT_EQ(picked.has_value(), c.picked.has_value()) << "r = " << c.r;
    if (picked) { EXPECT_EQ(picked->front().count, *c.picked) << "r = " << c.r; }
  }
}

TEST(DeathSpawn, SettingsReadAWholeListOrNone) {
  struct Case {
    const char* name;
    const char* json;
    std::size_t entries;
  } cases[] = {
      {"good", R"({"e":{"deathspawn":{"death_entity_set":[{"chance":50,"entities":[{"entity":"bag","count":2}]}]}}})", 1},
      {"chance as text", R"({"e":{"deathspawn":{"death_entity_set":[{"chance":"many","entities":[{"entity":"bag","count":1}]}]}}})", 9},
      {"entities not a list", R"({"e":{"deathspawn":{"death_entity_set":[{"chance":1,"entities":"bag"}]}}})", 9},
      {"not a list", R"({"e":{"deathspawn":{"death_entity_set":"bag"}}})", 9},
      {"count above 1000", R"({"e":{"deathspawn":{"death_entity_set":[{"chance":1,"entities":[{"entity":"bag","count":1001}]}]}}})", 9},
      {"negative count", R"({"e":{"deathspawn":{"death_entity_set":[{"chance":1,"entities":[{"entity":"bag","count":-1}]}]}}})", 9},
      {"no key", R"({"e":{}})", 9},
  };
  for (const auto& c : cases) {
    DeathSpawnComponent component;
    component.death_entity_set.resize(9);  // what the builder gave it
    component.death_entity_set_event = "stale";
    read_deathspawn_settings(component, "e", Config::from_json_text(c.json).value());
    EXPECT_EQ(component.death_entity_set.size(), c.entries) << c.name;
    EXPECT_FALSE(component.death_entity_set_event) << c.name;
  }
  // A table lacking one of its fields, or a name that names no kind, is a
  // section the server cannot run with.
  const struct {
    const char* json;
    const char* problem;
  } refused[] = {
      {R"({"e":{"deathspawn":{"death_entity_set":[{"chance":50,"entities":[{"entity":"bag"}]}]}}})", "\"count\""},
      {R"({"e":{"deathspawn":{"death_entity_set":[{"chance":50,"entities":[{"count":1}]}]}}})", "\"entity\""},
      {R"({"e":{"deathspawn":{"death_entity_set":[{"entities":[{"entity":"bag","count":1}]}]}}})", "\"chance\""},
      {R"({"e":{"deathspawn":{"death_entity_set":[{"chance":5}]}}})", "\"entities\""},
      {R"({"e":{"deathspawn":{"death_entity_set":[{"chance":1,"entities":[{"entity":"nokind","count":1}]}]}}})",
       "nokind"},
  };
  for (const auto& r : refused) {
    DeathSpawnComponent component;
    component.death_entity_set.resize(9);
    try {
      read_deathspawn_settings(component, "e", Config::from_json_text(r.json).value());
      ADD_FAILURE() << r.json << " was accepted";
    } catch (const settings::SettingsError& error) {
      EXPECT_EQ(error.key(), "e.deathspawn.death_entity_set");
      EXPECT_NE(std::string(error.what()).find(r.problem), std::string::npos) << error.what();
    }
    EXPECT_EQ(component.death_entity_set.size(), 9u) << r.json;
  }

  DeathSpawnComponent tied;
  read_deathspawn_settings(tied, "e",
                           Config::from_json_text(R"({"e":{"deathspawn":{"death_entity_set_event":"halloween"}}})").value());
  EXPECT_EQ(tied.death_entity_set_event, "halloween");
}

struct SpawnWorld {
  ecs::World world;
  DeathSpawnSystem system;

  SpawnWorld() {
    world.register_component<DeathSpawnComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<TransformComponent>();
    world.register_component<InitialPositionComponent>();
    world.register_component<entities::SpawnPointComponent>();
    world.register_component<hierarchy::ChildComponent>();
    world.register_component<experience::ExperienceComponent>();
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(gameevents::EventManager{});
    world.insert_resource(ecs::EventChannel<death::DeathEvent>{});
    system.run(world);
  }

  void die(ecs::Entity e, std::optional<Vec2> at) {
    world.fetch_mut<ecs::EventChannel<death::DeathEvent>>().write(death::DeathEvent{at, e, std::nullopt, true});
  }

  std::vector<Vec2> spawn_points() {
    std::vector<Vec2> out;
    ecs::join(world.read<entities::SpawnPointComponent>().mask(), world.read<TransformComponent>())
        .each([&](std::uint32_t, const TransformComponent& t) { out.push_back(t.position.get()); });
    return out;
  }
};

TEST(DeathSpawn, EachDeathSpawnsItsEntryAtItsPlaceAfterTheDispatch) {
  SpawnWorld w;
  DeathSpawnComponent spawns;
  spawns.death_entity_set.push_back({101, {{EntityType::SpawnPoint, 3}, {EntityType::AreaMarker, 0}}});
  const ecs::Entity first = w.world.create_entity();
  w.world.insert(first, spawns);
  const ecs::Entity second = w.world.create_entity();
  w.world.insert(second, spawns);
  const ecs::Entity plain = w.world.create_entity();  // no death spawns

  w.die(first, Vec2{1.0f, 2.0f});
  w.die(second, std::nullopt);
  w.die(plain, Vec2{9.0f, 9.0f});
  w.system.run(w.world);
  EXPECT_TRUE(w.spawn_points().empty()) << "nothing exists before the maintenance";
  w.world.maintain();
  EXPECT_EQ(w.spawn_points(), (std::vector<Vec2>{{1.0f, 2.0f}, {1.0f, 2.0f}, {1.0f, 2.0f}, {}, {}, {}}));
}

TEST(DeathSpawn, AnEntryTiedToAnEventSpawnsOnlyWhileItRuns) {
  SpawnWorld w;
  DeathSpawnComponent spawns;
  spawns.death_entity_set.push_back({101, {{EntityType::SpawnPoint, 1}}});
  spawns.death_entity_set_event = "halloween";
  const ecs::Entity dead = w.world.create_entity();
  w.world.insert(dead, spawns);
  w.die(dead, Vec2{});
  w.system.run(w.world);
  w.world.maintain();
  EXPECT_TRUE(w.spawn_points().empty());

  // Once the event runs, later deaths spawn (its name in any letter case).
  gameevents::GameEvent halloween;
  halloween.id = "h1";
  halloween.kind.type = gamemode::GameEventKind::Type::Halloween;
  w.world.fetch_mut<gameevents::EventManager>().active.emplace("h1", halloween);
  w.world.get_mut<DeathSpawnComponent>(dead)->death_entity_set_event = "HalloWeen";
  w.die(dead, Vec2{2.0f, 3.0f});
  w.system.run(w.world);
  w.world.maintain();
  EXPECT_EQ(w.spawn_points(), (std::vector<Vec2>{{2.0f, 3.0f}}));
}

TEST(DeathSpawn, ChildSpawnsTakeTheirParentAndLevel) {
  SpawnWorld w;
  const ecs::Entity parent = w.world.create_entity();
  spawn_child_entity_at(w.world, EntityType::SpawnPoint, Vec2{4.0f, 0.0f}, parent, 55, 4);
  // A kind made without a transform stays unplaced; the spawn goes on.
  spawn_entity_at(w.world, EntityType::Bag, Vec2{1.0f, 1.0f});
  spawn_entity_at(w.world, EntityType::Bag, Vec2{1.0f, 1.0f});
  w.world.maintain();
  std::optional<ecs::Entity> child;
  ecs::join(w.world.entities(), w.world.read<hierarchy::ChildComponent>())
      .each([&](ecs::Entity e, const hierarchy::ChildComponent& link) {
        EXPECT_EQ(link.parent, parent);
        EXPECT_EQ(link.parent_id.value, 55u);
        EXPECT_TRUE(link.parent_id.dirty);
        child = e;
      });
  ASSERT_TRUE(child);
  EXPECT_EQ(w.world.get<TransformComponent>(*child)->position.get(), (Vec2{4.0f, 0.0f}));
}

}  // namespace deathspawn_cases
}  // namespace velmoran::modules::deathspawn

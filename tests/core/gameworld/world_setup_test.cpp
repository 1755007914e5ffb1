// The world set-up over a list of world modules, with modules made up by the
// tests: no feature module is linked here.
#include "core/gameworld/world_setup.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/gameworld/component_kinds.h"
#include "core/gameworld/create_dispatcher.h"
#include "core/gameworld/create_world.h"
#include "core/gameworld/game_loop.h"
#include "core/gameworld/instant_clock.h"
#include "support/memory_log_capture.h"

namespace velmoran::core::gameworld {
namespace world_setup_cases {

Config test_config(const std::string& server_extra = "") {
  return Config::from_json_text(R"({"server": {"backend_url": "http://backend", "auth_secret": "", "announcement_url":
      "http://ann", "backend_namespace": "test", "auth_url": "http://auth", "ip": "127.0.0.1")" +
                                server_extra + R"(}, "viewport": {"width_limit": 60, "height_limit": 40}})")
      .value();
}

// Kinds that note the order in which they are registered.
std::vector<std::string> registered;
template <int N>
struct Kind {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
};
template <int N>
void note_kind(ecs::World& world) {
  registered.push_back("kind" + std::to_string(N));
  world.register_component<Kind<N>>();
}

struct Marker {
  std::vector<std::string> steps;
};

struct GuidSystem {
  static constexpr std::string_view name = "guid_track";
  static constexpr std::string_view timer_name = "GUIDTrackSystem";
  void run(ecs::World&) {}
};
void register_guid_system(SystemRegistry& registry) { register_system<GuidSystem>(registry); }

WorldSetupStep note_step(std::string name, bool ok = true) {
  return [name, ok](ecs::World& world, const WorldSetupContext& context) -> Expected<bool> {
    if (!world.has_resource<Marker>()) world.insert_resource(Marker{});
    world.fetch_mut<Marker>().steps.push_back(name + ":" + context.config.get_string("server.ip").value());
    if (!ok) return fail(name + " failed");
    return true;
  };
}

TEST(CreateWorld, KindsFollowTheKindTableThenModuleOrder) {
  constexpr ComponentKind first[] = {{"NotInTheTable", &note_kind<0>}, {"GUIDComponent", &note_kind<1>}};
  constexpr ComponentKind second[] = {{"IdComponent", &note_kind<2>}, {"AlsoNotInTheTable", &note_kind<3>}};
  const WorldModule modules[] = {{.name = "first", .component_kinds = first},
                                 {.name = "second", .component_kinds = second}};
  registered.clear();
  ecs::World world;
  // IdComponent comes long before GUIDComponent in the table.
  EXPECT_EQ(register_component_kinds(world, modules), 2u);
  EXPECT_EQ(registered, (std::vector<std::string>{"kind2", "kind1", "kind0", "kind3"}));
  EXPECT_TRUE(world.has_storage<Kind<3>>());
  EXPECT_EQ(component_kind_names().size(), 126u);
}

TEST(CreateWorld, ModuleStepsRunInModuleOrderUntilTheFirstError) {
  const WorldModule modules[] = {{.name = "a", .set_up_world = note_step("a")},
                                 {.name = "b", .set_up_world = note_step("b", false)},
                                 {.name = "c", .set_up_world = note_step("c")}};
  auto failed = create_world(CommandLine{}, test_config(), modules);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "b failed");

  auto world = create_world(CommandLine{}, test_config(), std::span(modules, 1));
  ASSERT_TRUE(world) << world.error();
  EXPECT_EQ(world.value()->world.fetch<Marker>().steps, (std::vector<std::string>{"a:127.0.0.1"}));
  EXPECT_TRUE(world.value()->world.has_resource<MemoryStatistics>());

  // A missing required setting stops the set-up before any module step.
  auto no_backend = create_world(CommandLine{}, Config::from_json_text(R"({"server": {}})").value(), modules);
  ASSERT_FALSE(no_backend);
  EXPECT_NE(no_backend.error().find("server.backend_url"), std::string::npos) << no_backend.error();
}

TEST(FinishGameWorld, TakesTheModulesSystemsRecordersAndMaintenanceSteps) {
  int maintained = 0;
  const WorldModule modules[] = {
      {.name = "systems", .register_systems = register_guid_system},
      {.name = "hooks",
       .record_memory = [](const ecs::World&, MemoryStatistics& stats) { stats.counts["hooks:count"] = 7; },
       .after_maintain = [&maintained](ecs::World&) { ++maintained; }},
      {.name = "nothing"},
  };
  auto game = begin_game_world(test_config(R"(, "fps": 25)"), CommandLine{}, [] { return std::optional<std::string>(); });
  ASSERT_TRUE(game) << game.error();
  auto world = create_world(CommandLine{}, game->config, modules);
  ASSERT_TRUE(world) << world.error();
  game->world = std::move(world).value();
  auto finished = finish_game_world(*game, modules, 1);
  ASSERT_TRUE(finished) << finished.error();

  EXPECT_FLOAT_EQ(game->world->world.fetch<TimeStep>().period, 0.04f);
  EXPECT_EQ(game->dispatcher.system_count(), 1u);
  EXPECT_LT(game->dispatcher.find("guid_track"), game->dispatcher.system_count());
  velmoran::testing::InstantClock clock;
  GameLoop loop(*game, clock);
  loop.tick();
  loop.tick();
  EXPECT_EQ(maintained, 2);
  EXPECT_EQ(game->charts.memory->chart.current.at("hooks:count"), 7);
}

TEST(CreateDispatcher, DependenciesThroughRowsNotBuilt) {
  const std::vector<ScheduleRow> rows = {
      {"a", "A", {}}, {"b", "B", {"a"}}, {"c", "C", {"b"}}, {"x", "X", {}}, {"d", "D", {"c", "x", "a"}},
  };
  const std::vector<bool> built = {true, false, false, true, true};
  EXPECT_EQ(effective_dependencies(rows, built, 4), (std::vector<std::string_view>{"a", "x"}));
  EXPECT_EQ(effective_dependencies(rows, built, 2), (std::vector<std::string_view>{"a"}));
  EXPECT_TRUE(effective_dependencies(rows, {false, false, false, false, true}, 4).empty());
}

TEST(CreateDispatcher, TheStartUpLineNamesTheRowsLeftOutInScheduleOrder) {
  SystemRegistry registry;
  register_guid_system(registry);
  const ScheduleRow guid{"guid_track", "GUIDTrackSystem", {}};
  const ScheduleRow a{"a_system", "A", {}};
  const ScheduleRow b{"b_system", "B", {"a_system"}};
  const struct {
    std::vector<ScheduleRow> rows;
    std::string line;
  } cases[] = {
      {{a, guid, b},
       "1 of 3 scheduled systems are built; 2 are not part of this build yet: a_system, b_system"},
      {{guid}, "1 of 1 scheduled systems are built; 0 are not part of this build yet"},
      {{a}, "0 of 1 scheduled systems are built; 1 are not part of this build yet: a_system"},
  };
  for (const auto& c : cases) {
    velmoran::testing::MemoryLogCapture log;
    auto built = create_dispatcher(test_config(), registry, c.rows, 1);
    ASSERT_TRUE(built.has_value()) << built.error();
    EXPECT_NE(log.text().find("[info] [STARTUP] " + c.line + "\n"), std::string::npos) << log.text();
  }
}

// A system passed over for empty inputs records 0 ns under its timer, so the
// tick's records hold the same names as when it runs; one without a timer
// records nothing.
struct Waited {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
};
struct WaitingSystem {
  static constexpr std::string_view name = "guid_track";
  static constexpr std::string_view timer_name = "GUIDTrackSystem";
  using Reads = ecs::Types<Waited>;
  using Writes = ecs::Types<PerfStatistics, Marker>;
  using RunsIfAny = ecs::Types<Waited>;
  void run(ecs::World& world) {
    timed_run(world, timer_name, [&] { world.fetch_mut<Marker>().steps.push_back("ran"); });
  }
};
struct UntimedWaitingSystem {
  static constexpr std::string_view name = "anchor_system";
  static constexpr std::string_view timer_name = "";
  using Reads = ecs::Types<Waited>;
  using Writes = ecs::Types<Marker>;
  using RunsIfAny = ecs::Types<Waited>;
  void run(ecs::World& world) { world.fetch_mut<Marker>().steps.push_back("untimed ran"); }
};

TEST(CreateDispatcher, ASystemPassedOverRecordsNoTimeUnderItsTimer) {
  SystemRegistry registry;
  register_system<WaitingSystem>(registry);
  register_system<UntimedWaitingSystem>(registry);
  const std::vector<ScheduleRow> rows = {{"guid_track", "GUIDTrackSystem", {}}, {"anchor_system", "", {}}};
  auto built = create_dispatcher(test_config(), registry, rows, 1);
  ASSERT_TRUE(built.has_value()) << built.error();
  ecs::World world;
  ecs::Dispatcher& dispatcher = built->dispatcher;
  dispatcher.setup(world);

  auto tick = [&] {
    world.fetch_mut<PerfStatistics>().records.clear();
    world.fetch_mut<Marker>().steps.clear();
    dispatcher.run_sequential(world);
    return world.fetch<PerfStatistics>().records.size();
  };
  EXPECT_EQ(tick(), 1u);
  EXPECT_EQ(world.fetch<PerfStatistics>().records.at("GUIDTrackSystem").elapsed_ns, 0u);
  EXPECT_TRUE(world.fetch<Marker>().steps.empty());
  // New records, whose slots are not those of the old ones: the record is
  // found under its name again.
  world.insert_resource(PerfStatistics{});
  world.fetch_mut<PerfStatistics>().records.put("another timer first", 5);
  EXPECT_EQ(tick(), 1u);
  EXPECT_EQ(world.fetch<PerfStatistics>().records.at("GUIDTrackSystem").elapsed_ns, 0u);

  world.insert(world.create_entity(), Waited{});
  EXPECT_EQ(tick(), 1u);
  EXPECT_TRUE(world.fetch<PerfStatistics>().records.contains("GUIDTrackSystem"));
  EXPECT_EQ(world.fetch<Marker>().steps, (std::vector<std::string>{"ran", "untimed ran"}));
}

TEST(CreateDispatcher, RegistryRejectsNamesOutsideTheSchedule) {
  SystemRegistry registry;
  auto factory = [](const Config&) -> std::unique_ptr<ecs::SystemBox> { return nullptr; };
  EXPECT_THROW(registry.add("hierarchy", "HierarchySystem", factory), std::logic_error);
  EXPECT_THROW(registry.add("hierachy", "HierachySystem", factory), std::logic_error);
  registry.add("hierachy", "HierarchySystem", factory);
  EXPECT_THROW(registry.add("hierachy", "HierarchySystem", factory), std::logic_error);
}

}  // namespace world_setup_cases
}  // namespace velmoran::core::gameworld

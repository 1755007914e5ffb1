// Prefabs made while the game runs, on one core.
//
// Projectiles: 1,000 arrows shot in one tick, as the shooting systems queue
// them, made at the one world maintenance that follows: each launch calls
// the entity factory (the arrow's row, built from its settings section of
// about two dozen keys) and then writes the shot into the new entity
// (position, facing, damage, range, push, items, body velocity, owner, start
// point). Timed: the maintenance alone; queueing the launches and deleting
// the arrows afterwards are outside the timed region. Wanted: under 2 ms.
//
// The same 1,000 arrows built from the section anew each time, without the
// factory's copy of the first build, show what reading the keys costs.
//
// Counted inside the timed region: heap allocations per projectile.
//
// Creatures and units: 1,000 of ten kinds in turn (wolf, bear, werewolf,
// skeleton, zombie, bat; mercenary, guard, archer, wolf unit) made through
// the factory from the bundled settings (run from the repository root), then
// inserted at one world maintenance, as markers, zone spawners and hats make
// them. Their trees are built once and shared, their level formulas compiled
// once: no spawn builds either. Wanted: under 10 ms.
//
// One kind at a time: 10,000 entities of one kind made through the factory
// from the bundled settings, in a world set up as the server sets it up (its
// modules' kinds, resources and start-up steps, the dispatcher set up on it;
// no network, no map), then one world maintenance. Timed: the 10,000 factory
// calls and that maintenance; deleting the entities is outside. Reported:
// the time per entity (`per_entity`) against the kind's target, the heap
// allocations per entity, and for a creature whether every one of them runs
// the one shared tree (`shared_tree` 1): a tree built per spawn shows as 0.
// Wanted: under 20 us per creature (Boar, Santa), under 5 us per other kind
// (Floor, PuddleFire, MineToxic, SnowmanSpawner). The same kinds built anew
// from their sections every time show what the factory's copy of the first
// build saves.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/command_line.h"
#include "core/argconfig/config.h"
#include "core/argconfig/config_loader.h"
#include "core/ecs/world.h"
#include "core/gameworld/create_world.h"
#include "core/gameworld/world_setup.h"
#include "entities/components.h"
#include "entities/factory.h"
#include "entities/projectiles.h"
#include "modules/ai/components.h"
#include "modules/bullet/components.h"
#include "modules/character/deferred_projectiles.h"
#include "modules/id/components.h"
#include "server/world_modules.h"
#include "utils/expected.h"
#include "../damage/counting_new.h"

namespace velmoran::entities {
namespace {


constexpr int kCount = 1'000;
constexpr std::string_view kPrefix = "entities.arrow";

// The arrow's section as the bundled settings hold it: every key the
// projectile readers look up is present but the two action entries.
Config arrow_settings() {
  auto config = Config::from_json_text(R"({"entities": {"arrow": {
    "bullet": {"critical_chance": 0.0, "angular_speed": 0.0, "movement_mode": "normal", "return_type": "sword",
               "tag": "range"},
    "speed": {"speed": 30.0},
    "physics": {"material": {"restitution": 0.0, "friction": 0.0}, "earth_friction": 0.0,
                "angular_friction": 0.0, "fixed_angle": false, "shape": {"shape": "circle", "radius": 0.4},
                "collision_group": "bulletgroup", "is_static": false, "is_sensor": true, "ccd": true,
                "inertia": 1.0},
    "tags": ["bullets"]}}})");
  return config ? std::move(config).value() : Config{};
}

struct BenchWorld {
  ecs::World world;
  ecs::Entity shooter;
  BenchWorld() {
    for (const auto& module : server::world_modules()) {
      for (const auto& kind : module.component_kinds) kind.register_kind(world);
    }
    world.insert_resource(arrow_settings());
    shooter = world.create_entity();
    world.insert(shooter, modules::id::IdComponent{7});
  }

  modules::character::ProjectileLaunch launch(int i) const {
    modules::character::ProjectileLaunch shot;
    shot.prefix = std::string(kPrefix);
    shot.kind = EntityType::Arrow;
    shot.launcher = shooter;
    shot.launcher_id = 7;
    shot.position = {static_cast<float>(i % 100), static_cast<float>(i / 100)};
    shot.direction = {0.6f, 0.8f};
    shot.item = 2;
    shot.second_item = 3;
    shot.damage = 15.0f;
    shot.distance = 40.0f;
    shot.push = 1.0f;
    shot.critical_chance = 0.05f;
    shot.speed = 30.0f;
    shot.allow_redirect = true;
    return shot;
  }

  void delete_projectiles() {
    const auto& bullets = world.read<modules::bullet::BulletComponent>();
    std::vector<ecs::Entity> made;
    bullets.mask().for_each([&](std::uint32_t index) { made.push_back(world.entities().at(index)); });
    for (const ecs::Entity e : made) world.lazy().destroy(e);
    world.maintain();
  }
};

void BM_ProjectilesMadeInOneMaintain(benchmark::State& state) {
  BenchWorld b;
  std::uint64_t allocations = 0;
  std::int64_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kCount; ++i) {
      modules::character::queue_shot(b.world, modules::character::ShotForm::single_on_foot, b.launch(i));
    }
    const std::uint64_t start = bench::g_allocations.load(std::memory_order_relaxed);
    state.ResumeTiming();
    b.world.maintain();
    state.PauseTiming();
    allocations += bench::g_allocations.load(std::memory_order_relaxed) - start;
    made += static_cast<std::int64_t>(b.world.read<modules::bullet::BulletComponent>().size());
    b.delete_projectiles();
    state.ResumeTiming();
  }
  if (made != static_cast<std::int64_t>(state.iterations()) * kCount) state.SkipWithError("not every arrow was made");
  state.SetItemsProcessed(made);
  state.counters["allocs/projectile"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(made > 0 ? made : 1));
}
BENCHMARK(BM_ProjectilesMadeInOneMaintain)->Unit(benchmark::kMicrosecond);

void BM_ProjectilesBuiltAnewFromTheirSection(benchmark::State& state) {
  const Config config = arrow_settings();
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t start = bench::g_allocations.load(std::memory_order_relaxed);
    for (int i = 0; i < kCount; ++i) {
      benchmark::DoNotOptimize(prefab::build_kind(projectiles::kArrow, kPrefix, config));
    }
    allocations += bench::g_allocations.load(std::memory_order_relaxed) - start;
  }
  const auto built = static_cast<double>(state.iterations()) * kCount;
  state.SetItemsProcessed(static_cast<std::int64_t>(built));
  state.counters["allocs/projectile"] = benchmark::Counter(static_cast<double>(allocations) / built);
}
BENCHMARK(BM_ProjectilesBuiltAnewFromTheirSection)->Unit(benchmark::kMicrosecond);

constexpr EntityType kMixedKinds[] = {
    EntityType::Wolf,      EntityType::Bear,     EntityType::Werewolf, EntityType::Skeleton, EntityType::Zombie,
    EntityType::Bat,       EntityType::Mercenary, EntityType::Guard,    EntityType::Archer,   EntityType::WolfUnit,
};

void BM_CreaturesAndUnitsThroughTheFactory(benchmark::State& state) {
  auto loaded = load_configuration(std::nullopt, std::nullopt);
  if (!loaded) {
    state.SkipWithError("the bundled settings do not load (run from the repository root)");
    return;
  }
  ecs::World world;
  for (const auto& module : server::world_modules()) {
    for (const auto& kind : module.component_kinds) kind.register_kind(world);
  }
  world.insert_resource(std::move(loaded).value());
  std::vector<std::string> prefixes;
  for (const EntityType kind : kMixedKinds) prefixes.push_back("entities." + std::string(entity_type_name(kind)));
  std::vector<ecs::Entity> made;
  made.reserve(kCount);
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    made.clear();
    const std::uint64_t start = bench::g_allocations.load(std::memory_order_relaxed);
    for (int i = 0; i < kCount; ++i) {
      const std::size_t row = static_cast<std::size_t>(i) % std::size(kMixedKinds);
      made.push_back(create_entity_of_type(kMixedKinds[row], world, prefixes[row]));
    }
    world.maintain();
    state.PauseTiming();
    allocations += bench::g_allocations.load(std::memory_order_relaxed) - start;
    for (const ecs::Entity e : made) world.lazy().destroy(e);
    world.maintain();
    state.ResumeTiming();
  }
  const auto built = static_cast<double>(state.iterations()) * kCount;
  state.SetItemsProcessed(static_cast<std::int64_t>(built));
  state.counters["allocs/entity"] = benchmark::Counter(static_cast<double>(allocations) / built);
}
BENCHMARK(BM_CreaturesAndUnitsThroughTheFactory)->Unit(benchmark::kMillisecond);

// ---- one kind at a time, in the server's world --------------------------------

constexpr int kPerKind = 10'000;

struct KindCase {
  EntityType kind;
  double target_us;  // wanted: under this many microseconds per entity
};

constexpr KindCase kKindCases[] = {
    {EntityType::Boar, 20.0},      {EntityType::Santa, 20.0},     {EntityType::Floor, 5.0},
    {EntityType::PuddleFire, 5.0}, {EntityType::MineToxic, 5.0}, {EntityType::SnowmanSpawner, 5.0},
};

// The world as the server's set-up makes it, without the network and the
// map: the configuration, the modules' component kinds, resources and
// start-up steps, the tick resources and the dispatcher set up on the world
// (the systems' readers registered, their settings read). No tick runs, so
// nothing is announced or stored. One such world serves every run: it is
// made at first use and kept until the process ends, as the server keeps
// its own (its worker threads report their channels closing when it goes).
// The local store lies in a folder of its own, removed at exit.
class ServerWorld {
 public:
  static ServerWorld* shared(std::string& error) {
    static std::string failure;
    static ServerWorld* const world = [] {
      auto* made = new ServerWorld();
      if (made->set_up(failure)) return made;
      delete made;
      return static_cast<ServerWorld*>(nullptr);
    }();
    error = failure;
    return world;
  }
  ecs::World& world() { return game_.world->world; }

 private:
  ServerWorld() = default;

  // Removes the store's folder when the process ends.
  struct Folder {
    std::filesystem::path path;
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };

  bool set_up(std::string& error) {
    auto config = load_configuration(std::nullopt, std::nullopt);
    if (!config) {
      error = "the bundled settings do not load (run from the repository root): " + config.error();
      return false;
    }
    static Folder folder{std::filesystem::temp_directory_path() /
                         ("velmoran_bench_prefabs_" + std::to_string(std::random_device{}()))};
    std::filesystem::create_directories(folder.path);
    const CommandLine cmd{};
    auto game = core::gameworld::begin_game_world(std::move(config).value(), cmd,
                                                  [] { return std::optional<std::string>(); });
    if (!game) {
      error = game.error();
      return false;
    }
    game_ = std::move(game).value();
    modules_ = server::world_modules(std::string(server::kGroupDirectory), (folder.path / "data.sqlite").string());
    auto world = core::gameworld::create_world(cmd, game_.config, modules_);
    if (!world) {
      error = world.error();
      return false;
    }
    game_.world = std::move(world).value();
    auto finished = core::gameworld::finish_game_world(game_, modules_, 1);
    if (!finished) {
      error = finished.error();
      return false;
    }
    return true;
  }

  std::vector<core::gameworld::WorldModule> modules_;
  core::gameworld::GameWorld game_;
};

// 1 when every entity made runs the same tree, 0 otherwise.
bool run_one_tree(const ecs::World& world, const std::vector<ecs::Entity>& made) {
  const core::behavior_tree::BehaviorTree* first = nullptr;
  for (const ecs::Entity e : made) {
    const auto* behavior = world.get<modules::ai::BehaviorComponent>(e);
    if (behavior == nullptr || behavior->tree == nullptr) return false;
    if (first == nullptr) first = behavior->tree.get();
    if (behavior->tree.get() != first) return false;
  }
  return true;
}

void BM_TenThousandOfOneKindThroughTheFactory(benchmark::State& state, KindCase row) {
  std::string error;
  ServerWorld* const server = ServerWorld::shared(error);
  if (!server) {
    state.SkipWithError(error.c_str());
    return;
  }
  ecs::World& world = server->world();
  const std::string prefix = "entities." + std::string(entity_type_name(row.kind));
  std::vector<ecs::Entity> made;
  made.reserve(kPerKind);
  std::uint64_t allocations = 0;
  bool of_its_kind = true;
  bool shared_tree = true;
  const bool creature = [&] {
    const ecs::Entity probe = create_entity_of_type(row.kind, world, prefix);
    const bool has_tree = world.is_alive(probe) && world.has<modules::ai::BehaviorComponent>(probe);
    if (world.is_alive(probe)) world.lazy().destroy(probe);
    world.maintain();
    return has_tree;
  }();
  for (auto _ : state) {
    made.clear();
    const std::uint64_t start = bench::g_allocations.load(std::memory_order_relaxed);
    for (int i = 0; i < kPerKind; ++i) {
      made.push_back(create_entity_of_type(row.kind, world, prefix));
    }
    world.maintain();
    state.PauseTiming();
    allocations += bench::g_allocations.load(std::memory_order_relaxed) - start;
    for (const ecs::Entity e : made) {
      const auto* type = world.get<EntityTypeComponent>(e);
      if (type == nullptr || type->kind != row.kind) of_its_kind = false;
    }
    if (creature && !run_one_tree(world, made)) shared_tree = false;
    for (const ecs::Entity e : made) world.lazy().destroy(e);
    world.maintain();
    state.ResumeTiming();
    if (made.size() != std::size_t(kPerKind) || !of_its_kind) {
      state.SkipWithError("the factory did not make every entity of its kind");
      break;
    }
  }
  const auto built = static_cast<double>(state.iterations()) * kPerKind;
  state.SetItemsProcessed(static_cast<std::int64_t>(built));
  state.SetLabel("target < " + std::to_string(static_cast<int>(row.target_us)) + " us/entity");
  state.counters["per_entity"] =
      benchmark::Counter(kPerKind, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs/entity"] = benchmark::Counter(static_cast<double>(allocations) / (built > 0 ? built : 1));
  if (creature) state.counters["shared_tree"] = benchmark::Counter(shared_tree ? 1.0 : 0.0);
}

// The same kinds built anew from their sections every time (the start-up
// check's build: every step's default, reader and the row's constants, no
// id, no entity), without the factory's copy of the first build: what a
// spawn would cost if nothing were kept.
void BM_TenThousandOfOneKindBuiltAnew(benchmark::State& state, KindCase row) {
  std::string error;
  ServerWorld* const server = ServerWorld::shared(error);
  if (!server) {
    state.SkipWithError(error.c_str());
    return;
  }
  const Config& config = server->world().fetch<Config>();
  const std::string prefix = "entities." + std::string(entity_type_name(row.kind));
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t start = bench::g_allocations.load(std::memory_order_relaxed);
    for (int i = 0; i < kPerKind; ++i) {
      if (!check_prefab_settings(row.kind, prefix, config)) {
        state.SkipWithError("the kind is not built from component sets");
        return;
      }
    }
    allocations += bench::g_allocations.load(std::memory_order_relaxed) - start;
  }
  const auto built = static_cast<double>(state.iterations()) * kPerKind;
  state.SetItemsProcessed(static_cast<std::int64_t>(built));
  state.counters["per_entity"] =
      benchmark::Counter(kPerKind, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs/entity"] = benchmark::Counter(static_cast<double>(allocations) / (built > 0 ? built : 1));
}

const bool kKindsRegistered = [] {
  for (const KindCase& row : kKindCases) {
    const std::string kind(entity_type_display_name(row.kind));
    benchmark::RegisterBenchmark(("BM_TenThousandOfOneKindThroughTheFactory/" + kind).c_str(),
                                 BM_TenThousandOfOneKindThroughTheFactory, row)
        ->Unit(benchmark::kMillisecond);
  }
  for (const KindCase& row : kKindCases) {
    const std::string kind(entity_type_display_name(row.kind));
    benchmark::RegisterBenchmark(("BM_TenThousandOfOneKindBuiltAnew/" + kind).c_str(),
                                 BM_TenThousandOfOneKindBuiltAnew, row)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace velmoran::entities

BENCHMARK_MAIN();

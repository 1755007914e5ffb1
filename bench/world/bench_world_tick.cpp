// One tick of the whole game world on the load map, as the server sets it up
// (bundled settings, every module, the map's static colliders and entities,
// its web server on a loopback port), on the thread that runs the ticks.
//
//   BM_IdleWorldTick  no client: what a server costs before anyone plays.
//   BM_FullWorldTick  25 players (the connection limit), each a game client
//                     on loopback WebSocket: signed in as the authentication
//                     does on a granted login, spawned with its challenge's
//                     code, then sending one input per tick with the move
//                     and look turning every time, as a game client does;
//                     each holds the action button (bare-handed punches) for
//                     half a second of every three, the players out of step.
//   BM_FullWorldTickCold  the full world with the caches cold at each tick,
//                     as on a machine whose cores carry many servers: before
//                     each tick (untimed) a buffer far larger than a core's
//                     caches is written over. Its counters give the mean
//                     time of the largest systems (microseconds a tick) and
//                     the allocations each of the ten a full tick spends most
//                     on makes a tick on the game thread (`<system>
//                     allocs/tick`, by dispatcher name).
//   BM_FloodWorldTick  the full world with one of the 25 players sending all
//                     the server lets through: the largest viewport the
//                     viewport limits take (just below width_limit x
//                     height_limit) and, each tick, as many inputs as the
//                     message limiter admits at server.fps (its refill of one
//                     frame per 2.5 ms: 20 frames in a 50 ms tick, the Ping
//                     included). Its ticks are paced to one server period of
//                     wall time, as the limiter counts wall time.
//
// Timed: `GameLoop::tick` alone (manual time; the loop's sleep takes no
// time). Outside it: the clients' inputs and a Ping each before the tick,
// and after it the reading of what each client was sent, up to the Ping's
// echo, so that no client falls behind. Ticks that run back to back also
// age the clients' frame limiters before each tick by the part of a server
// period that did not pass (`age_frame_limiters`), as the limiter counts
// wall time and would otherwise kick the players for flooding.
//
// Counted: heap allocations per tick (`allocs/tick`: every operator new of
// the process during the tick, the web server's thread included, which
// meanwhile reads the clients' frames), and the players alive at the end
// (`players`). A warm-up of 100 ticks before each measurement.
//
// Run from the repository root (settings/ and maps/groups/ are read from
// there); the load map is generated into the build folder when the program
// is built (tools/mapgen/make_load_map.py).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "async_runtime/runtime.h"
#include "core/argconfig/config_loader.h"
#include "core/gameworld/game_loop.h"
#include "core/gameworld/world_setup.h"
#include "crypto/shared_secret.h"
#include "entities/components.h"
#include "entities/kinds.h"
#include "modules/authentication/components.h"
#include "modules/authentication/user_cache.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/settings.h"
#include "server/create_game_world.h"
#include "server/map_load.h"
#include "support/loopback.h"
#include "support/test_ticket.h"
#include "support/ws_game_client.h"
#include "utils/allocation_count.h"

namespace {

using namespace velmoran;
using Clock = std::chrono::steady_clock;
using modules::network::NetworkComponent;
using protos::AnyMessage;
using protos::MessageType;
using testing::GameClient;
using testing::WireBytes;

constexpr int kPlayers = 25;
constexpr int kWarmupTicks = 100;
// The bundled settings' server.fps, and the wall time between two of a server's ticks.
constexpr int kServerFps = 20;
constexpr Clock::duration kServerPeriod =
    std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / kServerFps;

// The loop's clock: its sleeps take no time, so each tick runs at once and
// the game time still advances by one period a tick.
struct InstantClock final : core::gameworld::LoopClock {
  time_point t{};
  time_point now() override { return t; }
  void sleep_until(time_point d) override { t = d; }
  void yield() override {}
};

std::uint64_t allocations() { return utils::allocations_since_start().value_or(0); }

// Writes over a buffer far larger than a core's own caches (and a good part
// of the shared one), one write a cache line: what the other servers of a
// crowded machine do to the caches between two of a server's ticks.
void evict_caches() {
  constexpr std::size_t kBytes = std::size_t{96} << 20;
  static std::vector<std::uint64_t> buffer(kBytes / sizeof(std::uint64_t));
  for (std::size_t i = 0; i < buffer.size(); i += 64 / sizeof(std::uint64_t)) buffer[i] += 1;
  benchmark::DoNotOptimize(buffer.data());
}

struct Player {
  std::unique_ptr<GameClient> client;
  std::uint64_t id = 0;
  float heading = 0.0f;  // radians
  float look = 0.0f;
  bool pressed = false;
};

// The world, its loop and the players, made once for the whole program: the
// world's web server runs on the runtime thread until the process ends.
class LoadWorld {
 public:
  static LoadWorld& get() {
    static LoadWorld* world = new LoadWorld();
    return *world;
  }

  const std::string& error() const { return error_; }

  void tick() { loop_->tick(); }

  // From now on each tick adds the time its timers of the given names
  // recorded to `totals` (nanoseconds, one entry a name), read once the
  // systems have run.
  void watch_timers(const std::vector<std::string>& names, std::vector<std::uint64_t>& totals) {
    totals.assign(names.size(), 0);
    game_->after_maintain.push_back([names, &totals](ecs::World& w) {
      const auto& records = w.fetch<core::gameworld::PerfStatistics>().records;
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (const auto found = records.find(names[i]); found != records.end()) totals[i] += found.elapsed_ns();
      }
    });
  }
  void unwatch_timers() { game_->after_maintain.pop_back(); }

  // From now on each tick adds the allocations the game thread makes inside
  // each of the named systems (dispatcher names) to `totals`, one entry a
  // name: the thread's own count read before and after each system's run.
  void count_allocations(const std::vector<std::string>& names, std::vector<std::uint64_t>& totals) {
    // Systems running side by side on the dispatcher's workers would share
    // the one reading taken before a run.
    if (game_->multithreaded) throw std::runtime_error("allocations are counted only with server.multithreaded off");
    ecs::Dispatcher& dispatcher = game_->dispatcher;
    counted_.totals = &totals;
    counted_.slot_of.assign(dispatcher.system_count(), kNotCounted);
    totals.assign(names.size(), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::size_t position = dispatcher.find(names[i]);
      if (position == dispatcher.system_count()) throw std::runtime_error("no system " + names[i] + " in the world");
      counted_.slot_of[position] = i;
    }
    dispatcher.observe_runs(
        [](void* context, std::size_t position, bool after) {
          auto& counted = *static_cast<CountedSystems*>(context);
          const std::size_t slot = counted.slot_of[position];
          if (slot == kNotCounted) return;
          const std::uint64_t now = utils::allocations_on_this_thread().value_or(0);
          if (after) {
            (*counted.totals)[slot] += now - counted.before;
          } else {
            counted.before = now;
          }
        },
        &counted_);
  }
  void stop_counting_allocations() { game_->dispatcher.observe_runs(nullptr, nullptr); }

  // Ticks with the players' inputs before and their frames read after; the
  // tick's own time and allocations are added to the totals.
  // With `cold`, the caches are written over after the limiters' aging, so
  // that nothing of the bench's own bookkeeping is warm for the tick.
  void play_tick(std::chrono::nanoseconds* tick_time = nullptr, std::uint64_t* tick_allocations = nullptr,
                 bool cold = false) {
    age_frame_limiters();
    if (cold) evict_caches();
    const protos::FrameCodec codec(mask_);
    for (std::size_t i = 0; i < players_.size(); ++i) {
      // The flooder's extra inputs go first: its last one is the step's own.
      for (int extra = 1; i == 0 && extra < flood_inputs_; ++extra) send_input(players_[i], i, codec);
      send_input(players_[i], i, codec);
    }
    for (Player& p : players_) p.client->send_frame(codec.encode_frame(protos::Ping{}));
    const std::uint64_t before = allocations();
    const auto start = Clock::now();
    tick();
    const auto took = Clock::now() - start;
    if (tick_allocations) *tick_allocations += allocations() - before;
    if (tick_time) *tick_time += took;
    ++ticks_;
    for (Player& p : players_) read_to_echo(p);
  }

  // The server's frame limiter drains in wall time, one second a second; a
  // client of a real server has one server period between two ticks to send
  // its frames, the players here only the time it takes to run a tick and
  // read it. So ticks that run back to back (the unpaced benchmarks, the
  // joining) would fill the limiters until the server kicks the players for
  // flooding. Before each tick, every client's limiter is aged by the part of
  // a period that did not pass in wall time since the tick before: it then
  // sees each tick's frames as a server ticking at its rate sees them. Paced
  // ticks are a period apart, so their limiters are left alone.
  void age_frame_limiters() {
    const auto now = Clock::now();
    const auto passed = now - last_play_;
    last_play_ = now;
    if (passed >= kServerPeriod) return;
    std::lock_guard lock(game_->world->lock);
    auto& networks = game_->world->world.write<NetworkComponent>();
    // A bookkeeping write the replication and trackers must not see.
    const bool emitting = networks.emit_modified();
    networks.set_emit_modified(false);
    ecs::join(game_->world->world.entities(), networks).each([&](ecs::Entity, NetworkComponent& n) {
      if (auto& last = n.message_limiter.last_update) *last -= kServerPeriod - passed;
    });
    networks.set_emit_modified(emitting);
  }

  // Connects, signs in and spawns players until there are `count`.
  bool fill(int count) {
    while (static_cast<int>(players_.size()) < count) {
      if (!add_player()) return false;
    }
    return true;
  }

  // From now on the first player sends `inputs` inputs a tick (1: as the
  // others do) and reports the viewport given.
  void set_flood(int inputs, float width, float height) {
    flood_inputs_ = inputs;
    protos::SetViewportSize viewport;
    viewport.width = width;
    viewport.height = height;
    players_.front().client->send_frame(protos::FrameCodec(mask_).encode_frame(viewport));
  }

  // The players whose entity is a live player now.
  int players_alive() {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    int alive = 0;
    for (const Player& p : players_) {
      const auto found = entity_with_id(w, p.id);
      const auto* type = found ? w.read<entities::EntityTypeComponent>().get(*found) : nullptr;
      alive += type != nullptr && type->kind == entities::EntityType::Player;
    }
    return alive;
  }

 private:
  LoadWorld() {
    try {
      set_up();
    } catch (const std::exception& e) {
      error_ = e.what();
    }
  }

  void set_up() {
    port_ = testing::server_port_for_test();
    if (port_ == 0) throw std::runtime_error("no free port for the world's web server");
    // Room for every player from one address, no web rate limit.
    const EnvironmentVariables environment = {{"VELMORAN__SERVER__PING_PORT", std::to_string(port_)},
                                              {"VELMORAN__SERVER__IP", "127.0.0.1"},
                                              {"VELMORAN__SERVER__WEB_RATE_LIMIT_SECONDS", "0"},
                                              {"VELMORAN__IP_FILTER__RECENT_CONNECTIONS_PER_ADDR_LIMIT", "1000"},
                                              {"VELMORAN__IP_FILTER__ACTIVE_CONNECTIONS_PER_ADDR_LIMIT", "100"}};
    auto config = load_configuration_from("settings", std::nullopt, std::nullopt, environment);
    if (!config) throw std::runtime_error("the bundled settings do not load (run from the repository root): " +
                                          config.error());
    // The pacing, the limiters' aging and the flood's input count assume the bundled tick rate.
    if (const auto fps = core::gameworld::read_server_fps(*config); !fps || *fps != kServerFps) {
      throw std::runtime_error("the benchmark paces its ticks for server.fps " + std::to_string(kServerFps) +
                               "; the settings give another rate");
    }
    secret_ = config->get_string("network.shared_secret").value();
    mask_ = protos::read_frame_mask(*config).value();
    CommandLine cmd;
    cmd.add("config_dir", {"settings"});
    server::GameWorldOptions options;
    options.public_ip_lookup = [] { return std::optional<std::string>(); };
    options.group_directory = "maps/groups/";
    options.store_path = store_path();
    // The world lives until the process ends, its store open: the files go then.
    std::atexit([] {
      std::error_code ignored;
      for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(store_path() + suffix, ignored);
    });
    runtime_ = std::make_unique<RuntimeThread>(start_async_runtime());
    auto game = runtime_->handle.block_on(
        [&] { return server::try_create_game_world(std::move(*config), "load", cmd, options); });
    if (!game) throw std::runtime_error("the world does not set up: " + game.error());
    game_.emplace(std::move(game).value());
    if (!testing::wait_until_listening(port_)) throw std::runtime_error("the world's web server does not listen");
    server::load_map(*game_, VELMORAN_LOAD_MAP_DIR "/map.tmx", true);
    loop_.emplace(*game_, clock_);
  }

  static std::string store_path() {
    return (std::filesystem::temp_directory_path() / ("velmoran_bench_world_" + std::to_string(::getpid()) + ".sqlite"))
        .string();
  }

  static std::optional<ecs::Entity> entity_with_id(ecs::World& w, std::uint64_t id) {
    std::optional<ecs::Entity> found;
    ecs::join(w.entities(), std::as_const(w.read<modules::id::IdComponent>()))
        .each([&](ecs::Entity e, const modules::id::IdComponent& c) {
          if (c.id == id) found = e;
        });
    return found;
  }

  // The connected spectators, in entity order.
  std::vector<ecs::Entity> spectators(ecs::World& w) {
    std::vector<ecs::Entity> out;
    ecs::join(w.entities(), std::as_const(w.read<NetworkComponent>())).each([&](ecs::Entity e, const NetworkComponent& n) {
      const auto* type = w.read<entities::EntityTypeComponent>().get(e);
      if (n.connection && !n.retired && type && type->kind == entities::EntityType::Spectator &&
          w.read<modules::id::IdComponent>().get(e)) {
        out.push_back(e);
      }
    });
    return out;
  }

  // Ticks (reading the clients' frames) until `done` holds, for at most ten seconds.
  template <class F>
  bool tick_until(F&& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      play_tick();
      std::lock_guard lock(game_->world->lock);
      if (done(game_->world->world)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  bool add_player() {
    const auto crypto = crypto::make_crypto_settings(secret_, mask_).value();
    Player player;
    player.client = std::make_unique<GameClient>(port_, testing::issue_test_ticket(secret_, next_salt_++), secret_,
                                                 crypto);
    const protos::FrameCodec codec(mask_);
    protos::SetViewportSize viewport;
    viewport.width = 40.0f;
    viewport.height = 24.0f;
    player.client->send_frame(codec.encode_frame(viewport));
    // Its spectator is the one connected spectator no earlier player has.
    std::optional<ecs::Entity> spectator;
    std::string challenge;
    players_.push_back(std::move(player));
    Player& p = players_.back();
    const bool joined = tick_until([&](ecs::World& w) {
      for (ecs::Entity e : spectators(w)) {
        const auto& network = *w.read<NetworkComponent>().get(e);
        if (network.integrity_request.empty()) continue;
        const std::uint64_t id = w.read<modules::id::IdComponent>().get(e)->id;
        if (taken_.contains(id)) continue;
        spectator = e;
        challenge = network.integrity_request;
        p.id = id;
      }
      return spectator.has_value();
    });
    if (!joined) return false;
    taken_.insert(p.id);
    {
      std::lock_guard lock(game_->world->lock);
      ecs::World& w = game_->world->world;
      backend::UserData user;
      user.id = "bench-" + std::to_string(p.id);
      user.premium_expire_date = backend::UtcTime{4'000'000'000, 0};
      modules::authentication::auth_cache_insert(w.fetch_mut<modules::authentication::AuthCache>(), user, *spectator);
      (void)w.write<modules::authentication::AuthenticationComponent>().insert(*spectator, {user.id});
    }
    protos::Spawn spawn;
    spawn.nickname = "bench" + std::to_string(players_.size());
    spawn.spawn_code = testing::test_spawn_code(secret_, challenge);
    p.client->send_frame(codec.encode_frame(spawn));
    return tick_until([&](ecs::World& w) {
      const auto found = entity_with_id(w, p.id);
      const auto* type = found ? w.read<entities::EntityTypeComponent>().get(*found) : nullptr;
      return type != nullptr && type->kind == entities::EntityType::Player;
    });
  }

  // A walk that wavers around a heading turned now and then, a look that
  // sweeps on, and the button held for 10 ticks of every 60.
  void send_input(Player& p, std::size_t index, const protos::FrameCodec& codec) {
    const std::uint64_t t = ticks_ + index * 7;
    if (t % 40 == 0) p.heading += 2.3f;
    const float waver = 0.3f * std::sin(static_cast<float>(t) * 0.9f);
    p.look += 0.05f + 0.2f * static_cast<float>((t * 2654435761u) % 100) / 100.0f;
    protos::InputMsg input;
    input.move = protos::Vector2Msg{};
    input.move->x = std::cos(p.heading + waver);
    input.move->y = std::sin(p.heading + waver);
    input.look = protos::Vector2Msg{};
    input.look->x = std::cos(p.look);
    input.look->y = std::sin(p.look);
    const bool press = t % 60 < 10;
    input.primary_action = press;
    input.primary_action_changed = press != p.pressed;
    p.pressed = press;
    p.client->send_frame(codec.encode_frame(input));
  }

  // Reads what the client was sent, up to its Ping's echo; a batch behind the
  // echo is read at the next tick.
  void read_to_echo(Player& p) {
    const protos::FrameCodec codec(mask_);
    for (;;) {
      const WireBytes frame = p.client->read_frame();
      if (codec.decode_message(frame).type == MessageType::Ping) return;
    }
  }

  std::string error_;
  std::uint16_t port_ = 0;
  std::string secret_;
  std::uint8_t mask_ = 0;
  long long next_salt_ = 1;
  std::unique_ptr<RuntimeThread> runtime_;
  InstantClock clock_;
  std::optional<core::gameworld::GameWorld> game_;
  std::optional<core::gameworld::GameLoop> loop_;
  std::vector<Player> players_;
  std::set<std::uint64_t> taken_;
  std::uint64_t ticks_ = 0;
  Clock::time_point last_play_{};
  int flood_inputs_ = 1;
  static constexpr std::size_t kNotCounted = static_cast<std::size_t>(-1);
  struct CountedSystems {
    std::vector<std::size_t> slot_of;  // by dispatcher position
    std::vector<std::uint64_t>* totals = nullptr;
    std::uint64_t before = 0;
  };
  CountedSystems counted_;
};

// The systems a full tick spends most on, and the view lists of the largest.
const std::vector<std::string> kTimedSystems = {
    "ReplicationSystem",        "ReplicationSystem_BuildLists", "PhysicsSystem",        "CharacterNormalMoveSystem",
    "NetworkConnectionsSystem", "NetworkSendSystem",            "InteractSearchSystem", "MinimapSystem"};

// The ten systems a full tick spends most on (dispatcher names), whose
// allocations in a steady tick the per-system case counts: none is the aim.
const std::vector<std::string> kCountedSystems = {
    "replication",     "physics", "character_normal_move", "network_connections", "network_send",
    "interact_search", "minimap", "spatial_hash",          "inventory_input",     "character_normal_punching"};

struct TickOptions {
  // Each tick starts one server period after the one before (in wall time,
  // untimed), as a server's ticks do.
  std::optional<Clock::duration> pace;
  // The caches are written over before each tick (untimed).
  bool cold = false;
  // Counters of the mean time of kTimedSystems, and of the allocations of
  // kCountedSystems a tick.
  bool per_system = false;
};

void run_ticks(benchmark::State& state, int players, TickOptions options = {}) {
  const auto& pace = options.pace;
  LoadWorld& world = LoadWorld::get();
  if (!world.error().empty()) {
    state.SkipWithError(world.error().c_str());
    return;
  }
  if (!world.fill(players)) {
    state.SkipWithError("the players did not all join and spawn");
    return;
  }
  auto next_start = Clock::now();
  const auto wait_turn = [&] {
    if (!pace) return;
    std::this_thread::sleep_until(next_start);
    next_start = Clock::now() + *pace;
  };
  for (int i = 0; i < kWarmupTicks; ++i) {
    wait_turn();
    world.play_tick();
  }
  std::uint64_t allocated = 0;
  std::vector<std::uint64_t> system_ns;
  std::vector<std::uint64_t> system_allocations;
  if (options.per_system) {
    world.watch_timers(kTimedSystems, system_ns);
    world.count_allocations(kCountedSystems, system_allocations);
  }
  for (auto _ : state) {
    wait_turn();
    std::chrono::nanoseconds took{0};
    world.play_tick(&took, &allocated, options.cold);
    state.SetIterationTime(std::chrono::duration<double>(took).count());
  }
  if (options.per_system) {
    world.unwatch_timers();
    world.stop_counting_allocations();
    for (std::size_t i = 0; i < system_ns.size(); ++i) {
      state.counters[kTimedSystems[i]] =
          benchmark::Counter(static_cast<double>(system_ns[i]) / 1e3 / static_cast<double>(state.iterations()));
    }
    for (std::size_t i = 0; i < system_allocations.size(); ++i) {
      state.counters[kCountedSystems[i] + " allocs/tick"] = benchmark::Counter(
          static_cast<double>(system_allocations[i]) / static_cast<double>(state.iterations()));
    }
  }
  state.counters["allocs/tick"] =
      benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(state.iterations()));
  state.counters["players"] = world.players_alive();
  if (!utils::allocations_since_start()) state.SetLabel("allocations not counted in this build");
}

void BM_IdleWorldTick(benchmark::State& state) { run_ticks(state, 0); }
BENCHMARK(BM_IdleWorldTick)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same idle tick one server period after the one before, as a server
// runs it: the caches have gone cold (the core slept, or other processes ran
// on it) and the tick's cost is mostly the memory it touches.
void BM_IdleWorldTickPaced(benchmark::State& state) { run_ticks(state, 0, {.pace = kServerPeriod}); }
BENCHMARK(BM_IdleWorldTickPaced)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_FullWorldTick(benchmark::State& state) { run_ticks(state, kPlayers); }
// 200 ticks (ten seconds of play): the players' ticks vary more than an idle one's.
BENCHMARK(BM_FullWorldTick)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_FullWorldTickCold(benchmark::State& state) {
  run_ticks(state, kPlayers, {.pace = std::nullopt, .cold = true, .per_system = true});
}
BENCHMARK(BM_FullWorldTickCold)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// The limits this case pushes to; the bundled settings (server.fps 20,
// viewport.width_limit 60, viewport.height_limit 40) and the message limiter's
// defaults (a refill of one frame per 2.5 ms) fix them.
constexpr float kWidthLimit = 60.0f;
constexpr float kHeightLimit = 40.0f;

void BM_FloodWorldTick(benchmark::State& state) {
  const modules::network::MessageLimiter limiter;
  // The frames a tick's refill admits: inputs, and the one Ping each tick.
  const int inputs = static_cast<int>(kServerPeriod / limiter.interval) - 1;
  LoadWorld& world = LoadWorld::get();
  if (world.error().empty() && world.fill(kPlayers)) {
    // A viewport counts while strictly inside the limits: the largest floats below them.
    world.set_flood(inputs, std::nextafter(kWidthLimit, 0.0f), std::nextafter(kHeightLimit, 0.0f));
  }
  run_ticks(state, kPlayers, {.pace = kServerPeriod});
  state.counters["flood_inputs/tick"] = inputs;
  if (world.error().empty()) world.set_flood(1, 40.0f, 24.0f);
}
BENCHMARK(BM_FloodWorldTick)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

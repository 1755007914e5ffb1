// One tick of `chat` and `chat_logging` on one core: 1,000 players in 200
// teams of five; in each tick 100 of them say an open line and 20 a team
// line, each of 200 bytes of Latin and Cyrillic words with one listed word in
// ten. The chat log goes to a fresh folder under /tmp, starting a new file
// past 1 MiB as the server does. The requests are put in place, and the
// tick's broadcasts taken away, outside the timed region; a thousand ticks
// run first.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ecs/join.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/chat/systems/chat.h"
#include "modules/chat/systems/chat_logging.h"
#include "modules/network/protos/main.msg.h"
#include "utils/random.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules;

constexpr int kPlayers = 1000;
constexpr int kTeamSize = 5;
constexpr int kOpenLines = 100;
constexpr int kTeamLines = 20;
constexpr int kWarmTicks = 1000;

// 200 bytes: words of both scripts, one listed word in ten.
std::string chat_text(std::size_t seed) {
  static const std::vector<std::string> plain = {"hello", "привет", "team", "дом",   "base",  "строим", "wall",
                                                 "ночью", "wood",   "камни", "go",  "налево", "craft", "быстро",
                                                 "lets",  "идём",   "fire", "стена", "north", "ладно"};
  static const std::vector<std::string> listed = {"fuck", "сука", "Блять", "sh1t", "пи3да"};
  std::string text;
  for (std::size_t i = 0; text.size() < 200; ++i) {
    const std::size_t k = seed + i;
    std::string piece = (k % 10 == 9 ? listed[k % listed.size()] : plain[(k * 7) % plain.size()]) + " ";
    if (text.size() + piece.size() > 200) piece = std::string(200 - text.size(), '!');
    text += piece;
  }
  return text;
}

struct ChatBench {
  std::filesystem::path folder;
  ecs::World world;
  chat::ChatSystem chat;
  std::unique_ptr<chat::ChatLogSystem> log;
  std::vector<ecs::Entity> players;
  std::vector<std::string> texts;
  std::size_t tick = 0;

  ChatBench() {
    char name[] = "/tmp/velmoran_bench_chat_XXXXXX";
    folder = mkdtemp(name);
    log = std::make_unique<chat::ChatLogSystem>(folder / "logs", [] { return std::chrono::system_clock::now(); });
    ecs::ensure_access<chat::ChatSystem>(world);
    ecs::ensure_access<chat::ChatLogSystem>(world);
    auto& teams = world.fetch_mut<teams::TeamManager>();
    for (int i = 0; i < kPlayers; ++i) {
      const ecs::Entity e = world.create_entity();
      const std::uint64_t id = 10'000 + static_cast<std::uint64_t>(i);
      world.insert(e, network::new_network_component());
      world.insert(e, id::IdComponent{id});
      world.insert(e, entities::EntityTypeComponent{entities::EntityType::Player});
      world.insert(e, TransformComponent(Vec2{static_cast<float>(i % 100) * 3.0f, static_cast<float>(i / 100) * 3.0f}, 0.0f));
      teams::NameComponent display;
      display.name.set("player" + std::to_string(i));
      world.insert(e, std::move(display));
      world.insert(e, accounts::AppearanceComponent{});
      const std::uint64_t team = 1 + static_cast<std::uint64_t>(i / kTeamSize);
      teams.member_to_team[id] = team;
      teams.members[team].push_back(id);
      players.push_back(e);
    }
    world.maintain();
    for (std::size_t i = 0; i < 64; ++i) texts.push_back(chat_text(i * 13));
    random::seed_thread_generator(47);
  }
  ~ChatBench() { std::filesystem::remove_all(folder); }

  // The requests of one tick, from speakers spread over the players.
  void place_requests() {
    auto& networks = world.write<network::NetworkComponent>();
    for (int i = 0; i < kOpenLines + kTeamLines; ++i) {
      const ecs::Entity speaker = players[(tick * 131 + static_cast<std::size_t>(i) * 7) % players.size()];
      const std::string& text = texts[(tick + static_cast<std::size_t>(i)) % texts.size()];
      network::NetworkComponent& network = *networks.get_mut(speaker);
      if (i < kOpenLines) {
        protos::ChatMessageInput m;
        m.message = text;
        network.received.push_back(protos::make_message(std::move(m)));
      } else {
        protos::TeamChatMessageInput m;
        m.message = text;
        network.received.push_back(protos::make_message(std::move(m)));
      }
    }
    ++tick;
  }
  void clear_tick() {
    ecs::join(world.write<network::NetworkComponent>()).each([](network::NetworkComponent& n) { n.received.clear(); });
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
  }
  void run() {
    chat.run(world);
    log->run(world);
  }
};

void BM_ChatTick(benchmark::State& state) {
  ChatBench bench;
  for (int i = 0; i < kWarmTicks; ++i) {
    bench.place_requests();
    bench.run();
    bench.clear_tick();
  }
  for (auto _ : state) {
    bench.place_requests();
    const auto start = std::chrono::steady_clock::now();
    bench.run();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    bench.clear_tick();
  }
  state.counters["lines/tick"] = kOpenLines + kTeamLines;
}
BENCHMARK(BM_ChatTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// One tick of a full server's traffic on one core: 1,000 clients, each with 50
// inbound frames to decode and 50 outbound messages to batch and send. The
// clients' WebSocket sinks are in-process channels, drained outside the timed
// region. Figures are per tick (one iteration).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "async_runtime/channel.h"
#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/systems/network_send.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules::network;

constexpr int kClients = 1000;
constexpr int kFramesPerClient = 50;

struct ServerWorld {
  ServerWorld() {
    world.register_component<NetworkComponent>();
    world.register_component<TransformComponent>();
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(NetworkCodec{codec});
    world.insert_resource(AddressedMessageQueue{});
    world.insert_resource(NetworkBroadcastQueue{});
    world.insert_resource(modules::id::EntityTable{});
    world.insert_resource(modules::spatial::make_game_spatial_hash());
    for (int i = 0; i < kClients; ++i) {
      const ecs::Entity e = world.create_entity();
      auto outbound = async::unbounded_channel<WsMessage>();
      auto inbound = async::unbounded_channel<InboundEvent>();
      NetworkComponent network;
      network.connection = ClientConnection{"127.0.0.1", std::move(inbound.receiver), {std::move(outbound.sender), std::nullopt}};
      world.insert(e, std::move(network));
      clients.push_back(e);
      sinks.push_back(std::move(outbound.receiver));
      inbound_senders.push_back(std::move(inbound.sender));
    }
  }

  // Takes everything sent so far; returns the number of WebSocket messages.
  std::size_t drain() {
    std::size_t n = 0;
    for (auto& sink : sinks) {
      while (sink.try_recv().has_item()) ++n;
    }
    return n;
  }

  protos::FrameCodec codec{0x5a};
  ecs::World world;
  NetworkSendSystem system;
  std::vector<ecs::Entity> clients;
  std::vector<async::Receiver<WsMessage>> sinks;
  std::vector<async::Sender<InboundEvent>> inbound_senders;
};

// What a client sends in a tick: movement input and keep-alives.
std::vector<Bytes> client_frames(const protos::FrameCodec& codec, int client) {
  std::vector<Bytes> frames;
  for (int i = 0; i < kFramesPerClient; ++i) {
    if (i % 10 == 9) {
      protos::Ping ping;
      ping.time = 1700000000000 + client * 100 + i;
      frames.push_back(codec.encode_frame(ping));
    } else {
      protos::InputMsg input;
      input.move.emplace();
      input.move->x = 0.7f;
      input.move->y = -0.7f;
      input.look.emplace();
      input.look->x = 12.5f + static_cast<float>(i);
      input.look->y = -3.25f;
      input.primary_action = i % 2 == 0;
      input.primary_action_changed = i % 4 == 0;
      frames.push_back(codec.encode_frame(input));
    }
  }
  return frames;
}

Bytes transform_frame(const protos::FrameCodec& codec, float x, float y) {
  protos::TransformComponentRepl t;
  t.position = {x, y};
  t.rotation.emplace();
  t.rotation->value = 1.25f;
  return codec.encode_frame(t);
}

// What replication queues for a client in a busy tick: position updates of
// the entities in view, a few entities entering and a few leaving.
void queue_replication(NetworkComponent& network, const protos::FrameCodec& codec, std::uint64_t base_id) {
  for (int i = 0; i < kFramesPerClient; ++i) {
    const std::uint64_t id = base_id + static_cast<std::uint64_t>(i);
    if (i % 10 == 8) {
      protos::ReplicateAdd add;
      add.id = id;
      add.type = 7;
      add.messages.resize(3);
      add.messages[0].msg = transform_frame(codec, 100.0f + i, 200.0f);
      protos::HealthComponentRepl health;
      health.health.emplace();
      health.health->value = 80.0f;
      health.max_health.emplace();
      health.max_health->value = 100.0f;
      add.messages[1].msg = codec.encode_frame(health);
      add.messages[2].msg = transform_frame(codec, 1.0f, 2.0f);
      queue_message(network, std::move(add));
    } else if (i % 10 == 9) {
      protos::ReplicateRemove remove;
      remove.id = id;
      queue_message(network, std::move(remove));
    } else {
      protos::ReplicateUpdate update;
      update.id = id;
      update.messages.resize(1);
      update.messages[0].msg = transform_frame(codec, 100.0f + 0.5f * i, 200.0f - 0.25f * i);
      queue_message(network, std::move(update));
    }
  }
}

void queue_tick(ServerWorld& s) {
  auto& networks = s.world.write<NetworkComponent>();
  std::uint64_t base = 1;
  ecs::join(networks).each([&](NetworkComponent& network) {
    queue_replication(network, s.codec, base);
    base += kFramesPerClient;
  });
}

void decode_tick(ServerWorld& s, const std::vector<std::vector<Bytes>>& inbound) {
  auto& networks = s.world.write<NetworkComponent>();
  std::size_t client = 0;
  ecs::join(networks).each([&](NetworkComponent& network) {
    network.received.clear();
    for (const Bytes& frame : inbound[client]) network.received.push_back(s.codec.decode_message(frame));
    ++client;
  });
}

std::vector<std::vector<Bytes>> all_client_frames(const protos::FrameCodec& codec) {
  std::vector<std::vector<Bytes>> inbound;
  for (int c = 0; c < kClients; ++c) inbound.push_back(client_frames(codec, c));
  return inbound;
}

// (a) Decoding 50 frames per client into each client's `received` list.
void BM_InboundDecode(benchmark::State& state) {
  ServerWorld s;
  const auto inbound = all_client_frames(s.codec);
  for (auto _ : state) {
    decode_tick(s, inbound);
    benchmark::ClobberMemory();
  }
  state.counters["frames"] = kClients * kFramesPerClient;
}
BENCHMARK(BM_InboundDecode)->Unit(benchmark::kMillisecond);

// (b) One send pass over 50 queued replication messages per client.
void BM_SendPass(benchmark::State& state) {
  ServerWorld s;
  std::size_t sent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sent = s.drain();
    queue_tick(s);
    state.ResumeTiming();
    s.system.run(s.world);
  }
  sent = s.drain();
  state.counters["ws_messages_per_tick"] = static_cast<double>(sent);
}
BENCHMARK(BM_SendPass)->Unit(benchmark::kMillisecond);

// What (b) cannot avoid: freeing the 50,000 queued records, which every pass
// does whatever it sends (here with the records cold in the cache).
void BM_DropQueuedMessages(benchmark::State& state) {
  ServerWorld s;
  for (auto _ : state) {
    state.PauseTiming();
    queue_tick(s);
    state.ResumeTiming();
    ecs::join(s.world.write<NetworkComponent>()).each([](NetworkComponent& network) { network.outgoing.clear(); });
  }
}
BENCHMARK(BM_DropQueuedMessages)->Unit(benchmark::kMillisecond);

// (a) and (b) together: the budget of one tick's network work.
void BM_DecodeAndSendTick(benchmark::State& state) {
  ServerWorld s;
  const auto inbound = all_client_frames(s.codec);
  for (auto _ : state) {
    state.PauseTiming();
    s.drain();
    queue_tick(s);
    state.ResumeTiming();
    decode_tick(s, inbound);
    s.system.run(s.world);
  }
}
BENCHMARK(BM_DecodeAndSendTick)->Unit(benchmark::kMillisecond);

}  // namespace

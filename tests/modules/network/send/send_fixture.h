/*
 * Builds an ECS world holding the resources the send pass needs, runs the pass on demand and turns
 * what each client was sent back into decoded messages. A test adds clients, queues or broadcasts
 * messages, calls pass() and then reads received(). The link between the two ends is an in-process
 * channel: its sender sits in the client's NetworkComponent and its receiver in the TestClient the
 * test holds. Encoding and decoding share one codec, so both ends agree on the mask.
 */
#pragma once
// A world with what the send pass reads, and clients whose WebSocket sink is
// an in-process channel that the test reads back: every binary message is
// decoded with the frame codec and, for a PackedMessage, unpacked into its
// frames.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "async_runtime/channel.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/systems/network_send.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"

namespace velmoran::modules::network::send_testing {

// One WebSocket message as the client saw it.
struct Delivery {
  bool packed = false;                  // a PackedMessage batch
  std::vector<std::uint32_t> sizes;     // the batch's sizes
  // Stays 0 for a single frame. For a batch it can be compared with the sum of sizes, which shows
  // bytes that no size accounts for.
  std::size_t packed_bytes = 0;         // the batch's `message` length
  std::vector<Bytes> frames;            // the batch's frames, or the single frame
  std::vector<AnyMessage> messages;     // each frame decoded
};

struct TestClient {
  ecs::Entity entity;
  std::uint64_t id = 0;
  async::Receiver<WsMessage> sink;
};

struct ClientOptions {
  bool connected = true;
  std::optional<Vec2> position;  // with a transform, filed in the spatial hash
  float viewport_width = 24.0f;
  // When false the client still gets an id, but the entity table has no entry that leads from it
  // to the entity.
  bool registered_id = true;
};

inline ClientOptions placed_at(Vec2 position, float viewport_width = 24.0f) {
  ClientOptions o;
  o.position = position;
  o.viewport_width = viewport_width;
  return o;
}
inline ClientOptions without_connection(std::optional<Vec2> position = std::nullopt) {
  ClientOptions o;
  o.connected = false;
  o.position = position;
  return o;
}
inline ClientOptions without_id() {
  ClientOptions o;
  o.registered_id = false;
  return o;
}

class SendWorld {
 public:
  // Both the world's codec resource and decode() work with this value through the codec member.
  static constexpr std::uint8_t kMask = 0x5a;

  SendWorld() {
    world.register_component<NetworkComponent>();
    world.register_component<TransformComponent>();
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(NetworkCodec{codec});
    world.insert_resource(AddressedMessageQueue{});
    world.insert_resource(NetworkBroadcastQueue{});
    world.insert_resource(id::EntityTable{});
    world.insert_resource(spatial::make_game_spatial_hash());
  }

  // Ids count up from 1000 in order of creation. The returned client owns the receiving end of its
  // channel, so the test must keep it for as long as it wants to read.
  TestClient add_client(const ClientOptions& options = {}) {
    TestClient client;
    client.entity = world.create_entity();
    client.id = next_id_++;
    NetworkComponent network;
    network.viewport.width = options.viewport_width;
    if (options.connected) {
      auto outbound = async::unbounded_channel<WsMessage>();
      auto inbound = async::unbounded_channel<InboundEvent>();
      // The outbound pair is split between the component and the test. The inbound sender stays in
      // a local and goes away with this block, so the fixture itself feeds no inbound events.
      network.connection = ClientConnection{std::nullopt, std::move(inbound.receiver), {std::move(outbound.sender), std::nullopt}};
      client.sink = std::move(outbound.receiver);
    }
    world.insert(client.entity, std::move(network));
    if (options.position) {
      world.insert(client.entity, TransformComponent(*options.position, 0.0f));
      // The position is written twice, to the component and to the spatial hash, from the same
      // value. A test that moves a client by hand has to keep the two in step.
      world.fetch_mut<spatial::SpatialHash>().insert(client.entity, *options.position);
    }
    if (options.registered_id) id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), client.id, client.entity);
    return client;
  }

  // The lookup is dereferenced unchecked, so the client must come from add_client of this same
  // SendWorld.
  NetworkComponent& network(const TestClient& client) { return *world.get_mut<NetworkComponent>(client.entity); }
  void queue(const TestClient& client, AnyMessage message) { queue_message(network(client), std::move(message)); }
  void broadcast(decltype(NetworkBroadcastMessageType::recipients) to, AnyMessage message) {
    world.fetch_mut<NetworkBroadcastQueue>().push(to, std::move(message));
  }
  // Takes bytes that are already a frame; nothing here encodes or checks them, unlike broadcast,
  // which takes a message.
  void broadcast_frame(decltype(NetworkBroadcastMessageType::recipients) to, Bytes frame) {
    world.fetch_mut<NetworkBroadcastQueue>().push_frame(to, std::move(frame));
  }

  void pass() { system.run(world); }

  // Everything the client's transport received since the last call.
  std::vector<Delivery> received(TestClient& client) const {
    std::vector<Delivery> out;
    while (true) {
      // Each item is taken out of the sink, so a second call returns only what arrived in between.
      // The loop stops at the first try without an item, which is why pass() has to run first.
      auto next = client.sink.try_recv();
      if (!next.has_item()) break;
      out.push_back(decode(next.item->data));
    }
    return out;
  }

  Delivery decode(const Bytes& data) const {
    Delivery d;
    AnyMessage outer = codec.decode_message(data);
    if (const auto* batch = outer.as<protos::PackedMessage>()) {
      d.packed = true;
      d.sizes = batch->sizes;
      d.packed_bytes = batch->message.size();
      // Start of the next frame within the batch. With sizes {3, 5} the frames are bytes 0 to 2
      // and 3 to 7, and `at` ends at 8.
      std::size_t at = 0;
      for (std::uint32_t size : batch->sizes) {
        if (at + size > batch->message.size()) break;  // a mismatch shows in the size checks
        d.frames.emplace_back(batch->message.begin() + at, batch->message.begin() + at + size);
        at += size;
      }
    } else {
      d.frames.push_back(data);
    }
    // Runs for single frames too, so messages[i] is the decoded form of frames[i] in either case.
    for (const Bytes& frame : d.frames) d.messages.push_back(codec.decode_message(frame));
    return d;
  }

  // Declared before world, so it is constructed before the world that is given it and destroyed
  // after it.
  protos::FrameCodec codec{kMask};
  ecs::World world;
  NetworkSendSystem system;

 private:
  std::uint64_t next_id_ = 1000;
};

inline AnyMessage ping(std::int64_t time) {
  protos::Ping p;
  p.time = time;
  return protos::make_message(std::move(p));
}

// Returns nullopt for other message kinds, which keeps them distinct from a ping whose time is 0.
inline std::optional<std::int64_t> ping_time(const AnyMessage& m) {
  if (const auto* p = m.as<protos::Ping>()) return p->time;
  return std::nullopt;
}

// A message whose frame is exactly `frame_bytes` long (at least 2).
inline AnyMessage message_of_frame_size(const protos::FrameCodec& codec, std::size_t frame_bytes) {
  protos::EnvInfoMessage m;
  // Starts with a payload as long as the whole frame and shrinks it by one byte until the encoded
  // frame fits. If encoding adds 4 bytes, a target of 10 is met at n = 6. The n == 0 test ends the
  // loop before the unsigned counter could wrap.
  for (std::size_t n = frame_bytes; ; --n) {
    m.msg.assign(n, 0xab);
    if (codec.encode_frame(m).size() <= frame_bytes || n == 0) break;
  }
  return protos::make_message(std::move(m));
}

}  // namespace velmoran::modules::network::send_testing

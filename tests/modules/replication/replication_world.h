#pragma once
// A small world for the replication system: entities placed in the spatial
// hash with ids in the entity table, clients with a NetworkComponent, and a
// tick that runs the system and takes every client's queued messages the way
// the send pass would deliver them (shared frames in their places).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/culling/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/network/protos/custom_replication.msg.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/team.msg.h"
#include "modules/network/protos/wrappers.msg.h"
#include "modules/replication/systems/replication.h"
#include "modules/spatial/resources.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::replication::testing {

using network::NetworkComponent;
using protos::AnyMessage;

inline Config config_of(const std::string& json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config.has_value()) << json;
  return config ? std::move(config).value() : Config{};
}

// A transform at `at`, set and clean, as a prefab leaves it once replicated.
inline TransformComponent clean_transform(Vec2 at) {
  TransformComponent t(at, 0.0f);
  t.position.dirty = false;
  t.rotation.dirty = false;
  return t;
}

class ReplicationWorld {
 public:
  static constexpr std::uint8_t kMask = 0x21;

  explicit ReplicationWorld(const Config& config = Config{}) : system(config) {
    world.register_component<TransformComponent>();
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(core::gameworld::Time{});
    world.insert_resource(network::NetworkCodec{codec});
    world.insert_resource(network::SharedFrames{});
    world.insert_resource(id::EntityTable{});
    world.insert_resource(teams::TeamManager{});
    world.insert_resource(culling::CullingVisibleEntities{});
    world.insert_resource(spatial::make_game_spatial_hash());
    system.setup(world);
  }

  // An entity at `at` with the next id (none when `with_id` is false).
  ecs::Entity spawn(Vec2 at, bool with_id = true) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, clean_transform(at));
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    if (with_id) give_id(e);
    return e;
  }
  std::uint64_t give_id(ecs::Entity e) {
    const std::uint64_t id = next_id_++;
    world.insert(e, id::IdComponent{id});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
    return id;
  }
  std::uint64_t id_of(ecs::Entity e) const { return world.fetch<id::EntityTable>().id_of(e).value_or(0); }

  ecs::Entity add_client(Vec2 at, float viewport = 24.0f) {
    const ecs::Entity e = spawn(at);
    NetworkComponent network;
    network.viewport = {viewport, viewport};
    world.insert(e, std::move(network));
    return e;
  }

  void move(ecs::Entity e, Vec2 to) {
    world.get_mut<TransformComponent>(e)->position.set(to);
    world.fetch_mut<spatial::SpatialHash>().update(e, to);
  }
  // Deletes the entity the way a tick does: it dies at the maintenance and
  // leaves the hash, its id stays resolvable for one more tick.
  void delete_entity(ecs::Entity e) {
    world.fetch_mut<spatial::SpatialHash>().remove(e);
    world.delete_entity(e);
    world.maintain();
  }

  NetworkComponent& network(ecs::Entity client) { return *world.get_mut<NetworkComponent>(client); }

  // Runs one tick of replication; every client's messages of the tick are in
  // `sent` afterwards, and the queues are emptied as the send pass does.
  void tick(double delta = 0.05) {
    world.maintain();  // entities made since the last tick join in, as after a game loop tick
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.delta = delta;
    time.total += delta;
    system.run(world);
    sent.clear();
    auto& shared = world.fetch_mut<network::SharedFrames>();
    ecs::join(world.entities(), world.write<NetworkComponent>())
        .each([&](ecs::Entity client, NetworkComponent& network) {
          std::vector<AnyMessage>& out = sent[client.index];
          auto next_shared = network.shared_outgoing.begin();
          const auto shared_up_to = [&](std::size_t position) {
            for (; next_shared != network.shared_outgoing.end() && next_shared->before <= position; ++next_shared) {
              AnyMessage m = codec.decode_message(shared.frame(*next_shared));
              EXPECT_FALSE(m.empty()) << "a shared frame that does not decode";
              out.push_back(std::move(m));
            }
          };
          for (std::size_t i = 0; i < network.outgoing.size(); ++i) {
            shared_up_to(i);
            out.push_back(std::move(network.outgoing[i]));
          }
          shared_up_to(network.outgoing.size());
          network.outgoing.clear();
          network.shared_outgoing.clear();
        });
    shared.bytes.clear();
  }

  const std::vector<AnyMessage>& messages(ecs::Entity client) { return sent[client.index]; }

  // The messages of type T the client got in the last tick.
  template <class T>
  std::vector<T> of_type(ecs::Entity client) {
    std::vector<T> out;
    for (const AnyMessage& m : messages(client)) {
      if (const T* typed = m.template as<T>()) out.push_back(*typed);
    }
    return out;
  }

  // The ids of the entities added / updated / removed for the client in the last tick.
  std::vector<std::uint64_t> added_ids(ecs::Entity client) {
    std::vector<std::uint64_t> out;
    for (const auto& m : of_type<protos::ReplicateAdd>(client)) out.push_back(m.id);
    return out;
  }
  std::vector<std::uint64_t> updated_ids(ecs::Entity client) {
    std::vector<std::uint64_t> out;
    for (const auto& m : of_type<protos::ReplicateUpdate>(client)) out.push_back(m.id);
    return out;
  }
  std::vector<std::uint64_t> removed_ids(ecs::Entity client) {
    std::vector<std::uint64_t> out;
    for (const auto& m : of_type<protos::ReplicateRemove>(client)) out.push_back(m.id);
    return out;
  }

  // The component messages inside an add or update, decoded, in order.
  template <class Envelope>
  std::vector<AnyMessage> components_of(const Envelope& envelope) const {
    std::vector<AnyMessage> out;
    for (const auto& element : envelope.messages) {
      out.push_back(codec.decode_message(element.msg));
      EXPECT_FALSE(out.back().empty()) << "a component frame that does not decode";
    }
    return out;
  }
  // The one component message of type T inside the envelope, if any.
  template <class T, class Envelope>
  std::optional<T> component(const Envelope& envelope) const {
    std::optional<T> found;
    for (const AnyMessage& m : components_of(envelope)) {
      if (const T* typed = m.template as<T>()) {
        EXPECT_FALSE(found.has_value()) << "the component appears twice";
        found = *typed;
      }
    }
    return found;
  }

  protos::FrameCodec codec{kMask};
  ecs::World world;
  ReplicationSystem system;
  std::map<std::uint32_t, std::vector<AnyMessage>> sent;

 private:
  std::uint64_t next_id_ = 1;
};

}  // namespace velmoran::modules::replication::testing

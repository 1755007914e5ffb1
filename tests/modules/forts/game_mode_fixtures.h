/*
 * Builds an ECS world with the resources that the fort and battle royale systems work on, and map
 * groups to place in it, without loading a map. A test shapes objects with point_object and
 * collider_object, joins them with group_of and hands the group to the world's GroupLoader;
 * fixture_objects, installed as the GroupObjectLoader, turns a tilemap's objects into entities.
 * After a run, notices and forced report what was sent since their last call.
 */
#pragma once
// A small world for the forts and the battle royale: map groups made in the
// test, objects made as the map loader makes them in the respects that matter
// (colliders make no entity; every other object an entity of its kind that
// knows its object and has an id), and the broadcasts of each tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "entities/kinds.h"
#include "modules/gamemode/components.h"
#include "modules/grouploader/group_spawn.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/tiled/components.h"
#include "modules/transform/components.h"

namespace velmoran::game_mode_testing {

inline tiled::MapObject point_object(std::uint32_t id, std::string name, std::string type, Vec2 at) {
  tiled::MapObject o;
  o.id = id;
  o.name = std::move(name);
  o.type = std::move(type);
  o.x = at.x;
  o.y = at.y;
  o.shape.kind = tiled::ShapeKind::Point;
  o.shape.point = {at.x, at.y};
  return o;
}

// Named "wall", so group_of never takes it for the main object.
inline tiled::MapObject collider_object(std::uint32_t id, Vec2 at, float width, float height) {
  tiled::MapObject o;
  o.id = id;
  o.name = "wall";
  o.type = "collider";
  o.x = at.x;
  o.y = at.y;
  o.shape.kind = tiled::ShapeKind::Rectangle;
  o.shape.width = width;
  o.shape.height = height;
  return o;
}

inline ObjectGroup group_of(std::vector<tiled::MapObject> objects) {
  ObjectGroup group;
  group.tilemap.objects = std::move(objects);
  for (std::size_t i = 0; i < group.tilemap.objects.size(); ++i) {
    // The first object named "main" wins. Without one, main_index keeps its default.
    if (group.tilemap.objects[i].name == "main") {
      group.main_index = i;
      break;
    }
  }
  return group;
}

inline Expected<std::vector<ecs::Entity>> fixture_objects(const tiled::TileMap& tilemap, ecs::World& world) {
  // Shared by all worlds of the test program and raised before use: the first entity gets 1001,
  // and no id comes twice.
  static std::uint64_t next_id = 1000;
  std::vector<ecs::Entity> created;
  for (const tiled::MapObject& o : tilemap.objects) {
    const auto kind = entities::parse_entity_type(o.type);
    // The result has no gap for a skipped object, so it can be shorter than the object list and
    // its indices can differ. Use the object id stored in TiledObjectComponent to find an object's
    // entity.
    if (o.type == "collider" || !kind) continue;
    const ecs::Entity e = world.create_entity();
    world.register_component<tiled::TiledObjectComponent>().insert(e, tiled::TiledObjectComponent{o.id});
    world.register_component<TransformComponent>().insert(e, TransformComponent({o.x, o.y}, 0.0f));
    world.register_component<entities::EntityTypeComponent>().insert(e, entities::EntityTypeComponent{*kind});
    world.register_component<modules::id::IdComponent>().insert(e, modules::id::IdComponent{++next_id});
    created.push_back(e);
  }
  return created;
}

struct GameModeWorld {
  ecs::World world;
  ecs::ReaderId forcing;

  explicit GameModeWorld(double delta) {
    // The step comes first, then the total, which starts at 0. Nothing here advances it; the
    // test's own tick has to.
    world.insert_resource(core::gameworld::Time{delta, 0.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(GroupObjectLoader{&fixture_objects});
    world.insert_resource(GroupLoader{});
    world.insert_resource(modules::network::NetworkBroadcastQueue{});
    world.insert_resource(modules::gamemode::GameModeResource{});
    world.insert_resource(ecs::EventChannel<modules::gamemode::FortSpawnAllEvent>{});
    world.register_component<TransformComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<modules::network::NetworkComponent>();
    // Needs the channel inserted above. Registered before a test can write, so forced() misses no
    // event, and separate from the reader of the system under test.
    forcing = world.fetch_mut<ecs::EventChannel<modules::gamemode::FortSpawnAllEvent>>().register_reader();
  }
  void mode(modules::gamemode::GameMode m) { world.fetch_mut<modules::gamemode::GameModeResource>().mode = m; }
  void add_group(const std::string& name, ObjectGroup group) {
    world.fetch_mut<GroupLoader>().groups.insert_or_assign(name, std::move(group));
  }
  ecs::Entity placed(entities::EntityType kind, Vec2 at) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, entities::EntityTypeComponent{kind});
    world.insert(e, TransformComponent(at, 0.0f));
    return e;
  }
  // The NetworkComponent is what makes a player count as connected; one made by placed alone does
  // not.
  ecs::Entity connected_player(Vec2 at) {
    const ecs::Entity e = placed(entities::EntityType::Player, at);
    world.insert(e, modules::network::NetworkComponent{});
    return e;
  }
  // The texts of the system notices broadcast since the last call.
  std::vector<std::string> notices() {
    std::vector<std::string> texts;
    auto& queue = world.fetch_mut<modules::network::NetworkBroadcastQueue>();
    for (const auto& item : queue.items) {
      // Fails the test if a broadcast went to fewer than all clients. An EXPECT, since an ASSERT
      // cannot be used in a function that returns a value.
      EXPECT_TRUE(std::holds_alternative<modules::network::BroadcastToAll>(item.recipients));
      const auto* message = std::get_if<protos::AnyMessage>(&item.payload);
      const auto* notice = message != nullptr ? message->as<protos::RPCSystemMessage>() : nullptr;
      if (notice != nullptr) texts.push_back(notice->message);
    }
    // Clears everything, also the messages that are no system notice, so look at other broadcasts
    // before calling this.
    queue.items.clear();
    return texts;
  }
  std::size_t forced() {
    return world.fetch_mut<ecs::EventChannel<modules::gamemode::FortSpawnAllEvent>>().read(forcing).size();
  }
  bool timed(std::string_view timer) const {
    // Stays true after the first recorded run, so it cannot tell whether the latest tick was
    // timed.
    return world.fetch<core::gameworld::PerfStatistics>().records.contains(timer);
  }
};

}  // namespace velmoran::game_mode_testing

// "random_teleport": its argument record, the biomes and free squares it
// searches, the teleport with its ground effects, and what it leaves alone.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "modules/actions/teleport_actions.h"
#include "modules/inventory/items_database.h"
#include "modules/network/protos/rpc.msg.h"
#include "utils/random.h"
#include "modules/actions/action_world.h"

namespace velmoran::modules::actions {
namespace teleport_actions_test_cases {

using testing::ActionWorld;
using testing::args;

constexpr inventory::ItemType kScroll = 7;
constexpr float kTile = 10.0f;  // world units per tile

// A strip of four 10 × 10 tiles inside borders (0, 0)–(40, 10): summer (a tile
// without properties), desert, winter and swamp, left to right.
struct TeleportWorld : ActionWorld {
  TeleportWorld() {
    world.fetch_mut<tiled::WorldBorders>() = {0.0f, 0.0f, 4 * kTile, kTile};
    tiled::TileMap& map = world.fetch_mut<tiled::TileMap>();
    map.tiled_map.width = 4;
    map.tiled_map.height = 1;
    map.tiled_map.tile_width = map.tiled_map.tile_height = static_cast<std::uint32_t>(kTile / tiled::kPixelToWorld);
    map.tiled_map.tilesets.push_back(tiled::Tileset{.first_gid = 1, .tile_count = 4});
    map.tiled_map.layers.push_back(
        tiled::Layer{.kind = tiled::LayerKind::Tile, .width = 4, .height = 1, .gids = {1, 2, 3, 4}});
    map.cells = tiled::CellTiles::from_layers(map.tiled_map);
    for (std::int32_t biom = 1; biom <= 3; ++biom) map.tile_properties[std::uint32_t(biom) + 1].biom = biom;
  }
  physics::PhysicsWorld& physics() { return world.fetch_mut<physics::PhysicsWorld>(); }
  // An entity with a body and a transform at `at`.
  ecs::Entity mover(Vec2 at) {
    const ecs::Entity e = world.create_entity();
    const physics::BodyHandle body = physics().insert_body({.position = at});
    physics().attach_collider(body, {physics::CollisionShape::circle(0.5f), {},
                                     physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup), false});
    world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, e};
    physics::PhysicsComponent component;
    component.body = body;
    world.insert(e, component);
    world.insert(e, TransformComponent(at, 0.0f));
    return e;
  }
  // A static box of an entity covering the square of half side `half` around `at`.
  void crate(Vec2 at, float half) {
    const ecs::Entity e = world.create_entity();
    const physics::BodyHandle body = physics().insert_body({.position = at, .status = physics::BodyStatus::Static});
    physics().attach_collider(body, {physics::CollisionShape::rectangle(half, half), {},
                                     physics::collision_groups_for(physics::CollisionGroupKind::StaticGroup), false});
    world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, e};
  }
  Vec2 position(ecs::Entity e) { return world.get<TransformComponent>(e)->position.value; }
  Vec2 body_at(ecs::Entity e) { return physics().body(*world.get<physics::PhysicsComponent>(e)->body)->position; }
  // The ground effects queued, in order, with their radius; other broadcasts are not expected.
  std::vector<std::pair<Vec2, float>> effects() {
    std::vector<std::pair<Vec2, float>> out;
    for (const auto& item : world.fetch<network::NetworkBroadcastQueue>().items) {
      const auto* area = std::get_if<network::BroadcastToArea>(&item.recipients);
      const auto* message = std::get_if<protos::AnyMessage>(&item.payload);
      const auto* effect = message != nullptr ? message->as<protos::RPCGroundEffect>() : nullptr;
      EXPECT_TRUE(area != nullptr && effect != nullptr && effect->index == 1u);
      if (area == nullptr || effect == nullptr) continue;
      EXPECT_EQ(area->x, effect->x);
      EXPECT_EQ(area->y, effect->y);
      out.push_back({{effect->x, effect->y}, area->radius});
    }
    return out;
  }
};

int column_of(Vec2 at) { return static_cast<int>(at.x / kTile); }

TEST(ActionRandomTeleportArgs, ReadsBiomesAndTheFreeRadius) {
  using tiled::Biom;
  struct Case {
    const char* json;
    std::optional<std::vector<Biom>> biom;  // none: the value does not read
    float free_radius = 0.0f;
    const char* error = "";
  };
  const Case cases[] = {
      {R"({})", std::vector<Biom>{}},
      {R"([])", std::vector<Biom>{}},
      {R"({"biom": ["Winter", "DESERT"], "free_radius": 2, "more": 0})", std::vector<Biom>{Biom::Winter, Biom::Desert},
       2.0f},
      {R"([["swamp"], 1.5])", std::vector<Biom>{Biom::Swamp}, 1.5f},
      {R"({"biom": ["summer", "Beach"]})", std::nullopt, 0.0f, "unknown variant `Beach`, there are no variants"},
      {R"({"biom": "winter"})", std::nullopt, 0.0f, "invalid type: string \"winter\", expected a sequence"},
      {R"({"free_radius": "wide"})", std::nullopt, 0.0f, "invalid type: string \"wide\", expected f32"},
      {"5", std::nullopt, 0.0f, "invalid type: integer `5`, expected struct ActionRandomTeleportArgs"},
  };
  for (const Case& c : cases) {
    const auto read = read_action_random_teleport_args(nlohmann::json::parse(c.json));
    ASSERT_EQ(read.has_value(), c.biom.has_value()) << c.json;
    if (c.biom) {
      EXPECT_EQ(read->biom, *c.biom) << c.json;
      EXPECT_EQ(read->free_radius, c.free_radius) << c.json;
    } else {
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
}

TEST(RandomTeleportAction, LandsOnATileOfAWantedBiomeWithTwoGroundEffects) {
  struct Case {
    const char* json;
    std::set<int> columns;  // where the mover may land; every one of them is reached
  };
  const Case cases[] = {
      {R"({})", {0}},  // summer, which a tile without properties counts as
      {R"({"biom": ["WINTER", "desert"], "free_radius": 1})", {1, 2}},
      {R"({"biom": ["swamp"], "free_radius": 0})", {3}},
  };
  random::seed_thread_generator(122);
  for (const Case& c : cases) {
    TeleportWorld w;
    const ecs::Entity e = w.mover({5, 5});
    std::set<int> reached;
    for (int i = 0; i < 30; ++i) {
      w.world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
      const Vec2 from = w.position(e);
      w.hold(e, kScroll, 1);
      w.queue(e, "random_teleport", args(c.json)).active_item = kScroll;
      w.tick();
      const Vec2 to = w.position(e);
      ASSERT_EQ(w.held(e), 0u) << c.json;
      ASSERT_TRUE(c.columns.contains(column_of(to))) << c.json << " landed at " << to.x << "," << to.y;
      reached.insert(column_of(to));
      EXPECT_EQ(w.body_at(e), to) << c.json;
      const auto& transform = *w.world.get<TransformComponent>(e);
      EXPECT_TRUE(transform.position.dirty && transform.position.is_setted && transform.position_changed);
      const auto effects = w.effects();
      ASSERT_EQ(effects.size(), 2u) << c.json;
      EXPECT_EQ(effects[0], std::make_pair(from, 12.0f));
      EXPECT_EQ(effects[1], std::make_pair(to, 12.0f));
    }
    EXPECT_EQ(reached, c.columns) << c.json;
  }
}

TEST(RandomTeleportAction, WithNoFreeSpotTheTargetGoesToTheOrigin) {
  struct Case {
    const char* what;
    const char* json;
    bool crate_on_desert;
  };
  const Case cases[] = {
      {"a free square wider than the world", R"({"free_radius": 20.5})", false},
      {"every desert spot overlaps an entity's collider", R"({"biom": ["desert"], "free_radius": 0.1})", true},
  };
  for (const Case& c : cases) {
    TeleportWorld w;
    if (c.crate_on_desert) w.crate({15, 5}, 6);
    const ecs::Entity e = w.mover({5, 5});
    w.queue(e, "random_teleport", args(c.json));
    w.tick();
    EXPECT_EQ(w.position(e), (Vec2{0, 0})) << c.what;
    EXPECT_EQ(w.body_at(e), (Vec2{0, 0})) << c.what;
    EXPECT_EQ(w.effects().size(), 2u) << c.what;
  }
}

TEST(RandomTeleportAction, EachTargetGetsItsOwnSpotAndTheUnmovableAreSkipped) {
  random::seed_thread_generator(3);
  TeleportWorld w;
  const ecs::Entity invoker = w.world.create_entity();
  const ecs::Entity a = w.mover({5, 5});
  const ecs::Entity b = w.mover({6, 6});
  const ecs::Entity bodiless = w.world.create_entity();
  w.world.insert(bodiless, TransformComponent({7, 7}, 0.0f));
  const ecs::Entity dead = w.mover({8, 8});
  w.world.delete_entity(dead);
  w.queue(invoker, "random_teleport", args(R"({"biom": ["winter"]})"), ActionTargetEntities{{a, bodiless, dead, b}});
  w.tick();
  EXPECT_EQ(column_of(w.position(a)), 2);
  EXPECT_EQ(column_of(w.position(b)), 2);
  EXPECT_NE(w.position(a), w.position(b));
  EXPECT_EQ(w.position(bodiless), (Vec2{7, 7}));
  const auto effects = w.effects();
  ASSERT_EQ(effects.size(), 4u);
  EXPECT_EQ(effects[0].first, (Vec2{5, 5}));
  EXPECT_EQ(effects[1].first, w.position(a));
  EXPECT_EQ(effects[2].first, (Vec2{6, 6}));
  EXPECT_EQ(effects[3].first, w.position(b));
}

TEST(RandomTeleportAction, APositionOrAnEmptyListUsesNothingAndADryRunMovesNobody) {
  const ActionTarget nothing_to_act_on[] = {ActionTargetPosition{{1, 1}}, ActionTargetEntities{}};
  for (const ActionTarget& target : nothing_to_act_on) {
    TeleportWorld w;
    const ecs::Entity e = w.mover({5, 5});
    w.hold(e, kScroll, 1);
    w.queue(e, "random_teleport", args("{}"), target).active_item = kScroll;
    w.tick();
    EXPECT_EQ(w.pending(e, "random_teleport"), nullptr);
    EXPECT_EQ(w.held(e), 1u);
    EXPECT_EQ(w.position(e), (Vec2{5, 5}));
  }
  TeleportWorld w;
  const ecs::Entity e = w.mover({5, 5});
  w.hold(e, kScroll, 1);
  ActionInvocation& call = w.queue(e, "random_teleport", args("{}"));
  call.active_item = kScroll;
  call.dry_run = true;
  w.tick();
  ASSERT_NE(w.pending(e, "random_teleport"), nullptr);
  EXPECT_EQ(w.held(e), 1u);
  EXPECT_EQ(w.position(e), (Vec2{5, 5}));
  EXPECT_TRUE(w.effects().empty());
  w.pending(e, "random_teleport")->dry_run = false;
  w.pending(e, "random_teleport")->energy = 1;
  w.tick();
  EXPECT_EQ(w.held(e), 0u);
  EXPECT_NE(w.position(e), (Vec2{5, 5}));
}

// The bundled swamp potion is used up to send its user to the swamp.
TEST(RandomTeleportAction, TheBundledSwampPotionTeleportsToTheSwamp) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  auto database = inventory::load_items_database(*bundled);
  ASSERT_TRUE(database) << database.error();
  const inventory::ItemInfo* potion = inventory::find_item_info(*database, inventory::item::SwampPotion);
  ASSERT_NE(potion, nullptr);
  const auto* use = std::get_if<inventory::UseAction>(&potion->item_action.settings);
  ASSERT_NE(use, nullptr);
  EXPECT_EQ(use->action, "random_teleport");
  EXPECT_EQ(use->effect, inventory::UseEffect::teleport);
  ASSERT_NE(use->args, nullptr);
  const auto read = read_action_random_teleport_args(use->args->value);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->biom, std::vector<tiled::Biom>{tiled::Biom::Swamp});
  EXPECT_EQ(read->free_radius, 1.0f);
}

}  // namespace teleport_actions_test_cases
}  // namespace velmoran::modules::actions

#include "modules/spatial/position_rules.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmoran::modules::spatial {
namespace position_rules_cases {

using physics::BodyStatus;
using physics::CollisionGroupKind;
using physics::CollisionShape;

// Draws that repeat the given units in [0, 1).
RandomSource draws(std::vector<float> units) {
  auto i = std::make_shared<std::size_t>(0);
  return [units, i]() { return static_cast<std::uint32_t>(units[(*i)++ % units.size()] * 16777216.0f) << 8; };
}

class PositionRulesTest : public ::testing::Test {
 protected:
  PositionRulesTest() {
    view.borders = {0, 0, 100, 100};
    view.physics = &physics;
    view.owners = &owners;
    view.zones = &zones;
  }
  void wall(Vec2 at, float half, std::optional<ecs::Entity> owner = std::nullopt) {
    const auto b = physics.insert_body({.position = at, .status = BodyStatus::Static});
    physics.attach_collider(
        b, {CollisionShape::rectangle(half, half), {}, physics::collision_groups_for(CollisionGroupKind::StaticGroup),
            false});
    if (owner) owners.owners[b] = {physics::BodyMode::Physics, *owner};
  }
  physics::PhysicsWorld physics;
  physics::BodyOwnerMap owners;
  tiled::ZoneManager zones;
  PlacementView view;
};

TEST_F(PositionRulesTest, RulesChooseAndFilterTheCandidates) {
  const ecs::Entity crate{4, 1};
  wall({50, 50}, 1);         // a map wall: always blocks
  wall({20, 20}, 1, crate);  // an entity's collider: blocks unless excepted
  zones.add_zone(tiled::ZoneType::Cold, tiled::GeoRect{{70, 70}, {90, 90}});

  struct Case {
    const char* what;
    std::vector<PlacementRule> rules;
    int attempts;
    std::vector<float> units;
    std::optional<Vec2> expected;
  };
  const Case cases[] = {
      {"exact first takes the point itself", {Around{{30, 30}, 10, true}}, 5, {0.9f}, Vec2{30, 30}},
      {"without exact first the point is drawn around", {Around{{30, 30}, 10, false}}, 5, {0.75f}, Vec2{35, 35}},
      {"no Around rule draws inside the borders", {}, 1, {0.25f}, Vec2{25, 25}},
      {"a wall pushes the spot to the next clear draw",
       {Clearance{3, {}}, Around{{50, 50}, 10, true}}, 3, {0.5f, 0.5f, 0.0f, 0.0f}, Vec2{40, 40}},
      {"an excepted entity does not block", {Clearance{3, {crate}}, Around{{20, 20}, 5, true}}, 1, {0.5f},
       Vec2{20, 20}},
      {"the same entity blocks when not excepted", {Clearance{3, {}}, Around{{20, 20}, 5, true}}, 1, {0.5f},
       std::nullopt},
      {"a tolerated entity does not block",
       {Clearance{3, {}, [&](ecs::Entity e) { return e == crate; }}, Around{{20, 20}, 5, true}}, 1, {0.5f},
       Vec2{20, 20}},
      {"tolerating entities never clears a map wall",
       {Clearance{3, {}, [](ecs::Entity) { return true; }}, Around{{50, 50}, 0, true}}, 1, {0.5f}, std::nullopt},
      {"clearance square must stay inside the borders", {Clearance{3, {}}, Around{{1, 50}, 0, true}}, 2, {0.5f},
       std::nullopt},
      {"a spot on the border is never taken", {Around{{0, 50}, 0, true}}, 3, {0.5f}, std::nullopt},
      {"the zone rule refuses a cold tile", {ZoneType{tiled::ZoneType::Normal}, Around{{80, 80}, 0, true}}, 2,
       {0.5f}, std::nullopt},
      {"the zone rule accepts the matching type", {ZoneType{tiled::ZoneType::Cold}, Around{{80, 80}, 0, true}}, 1,
       {0.5f}, Vec2{80, 80}},
      {"no attempts give none", {Around{{30, 30}, 10, true}}, 0, {0.5f}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_position_by_rules(c.rules, c.attempts, view, draws(c.units)), c.expected) << c.what;
  }
}

TEST_F(PositionRulesTest, ZoneTypeIsReadAtTheTileCentre) {
  tiled::TileMap tilemap;
  tilemap.tiled_map.tile_width = 200;  // 2 world units per tile
  tilemap.tiled_map.tile_height = 200;
  view.tilemap = &tilemap;
  // The zone covers the centre (3, 3) of the tile [2, 4) but not the spot (2.1, 2.1).
  zones.add_zone(tiled::ZoneType::Hot, tiled::GeoRect{{2.9f, 2.9f}, {3.1f, 3.1f}});
  EXPECT_EQ(zone_type_at(view, {2.1f, 2.1f}), tiled::ZoneType::Hot);
  EXPECT_EQ(zone_type_at(view, {4.1f, 2.1f}), tiled::ZoneType::Normal);
  view.zones = nullptr;
  EXPECT_EQ(zone_type_at(view, {2.1f, 2.1f}), tiled::ZoneType::Normal);
}

TEST_F(PositionRulesTest, BiomeIsThatOfTheTileUnderTheSpot) {
  // Two 2 × 2 tiles side by side: the left without properties, the right winter.
  tiled::TileMap tilemap;
  tilemap.tiled_map.tile_width = tilemap.tiled_map.tile_height = 200;
  tilemap.tiled_map.tilesets.push_back(tiled::Tileset{.first_gid = 1, .tile_count = 2});
  tilemap.tiled_map.layers.push_back(
      tiled::Layer{.kind = tiled::LayerKind::Tile, .width = 2, .height = 1, .gids = {1, 2}});
  tilemap.cells = tiled::CellTiles::from_layers(tilemap.tiled_map);
  tilemap.tile_properties[2].biom = static_cast<std::int32_t>(tiled::Biom::Winter);
  EXPECT_EQ(biome_at(view, {3.0f, 1.0f}), tiled::Biom::Summer);  // no tile map
  view.tilemap = &tilemap;
  EXPECT_EQ(biome_at(view, {1.0f, 1.0f}), tiled::Biom::Summer);
  EXPECT_EQ(biome_at(view, {3.0f, 1.0f}), tiled::Biom::Winter);
  EXPECT_EQ(biome_at(view, {9.0f, 1.0f}), tiled::Biom::Summer);  // past the map
  const std::vector<PlacementRule> winter = {Biome{tiled::Biom::Winter}};
  // The first draw lands on the summer tile, the second on the winter one.
  EXPECT_EQ(find_position_by_rules(winter, 2, view, draws({0.0078125f, 0.0078125f, 0.03125f, 0.0078125f})),
            (Vec2{3.125f, 0.78125f}));
}

}  // namespace position_rules_cases
}  // namespace velmoran::modules::spatial

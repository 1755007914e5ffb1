// Map loading into the world: zones, static colliders, entities, borders and
// grids, for the bundled map, fixture maps and small maps written by the tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/ecs/join.h"
#include "core/gameworld/log_capture.h"
#include "entities/components.h"
#include "modules/electricity/grid.h"
#include "modules/guid/components.h"
#include "modules/minimap/components.h"
#include "modules/pathfinding/grid.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tiled/components.h"
#include "modules/tiled/zones.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"
#include "modules/traps/components.h"
#include "server/map_load.h"
#include "server/world_modules.h"

namespace velmoran::server {
namespace {

namespace physics = ::velmoran::modules::physics;
namespace pathfinding = ::velmoran::modules::pathfinding;
using tiled::ZoneType;

// Slack for comparing converted coordinates, in world units. A map pixel is 0.01 units here, so
// 1e-4 is a hundredth of a pixel: enough for float rounding, too little to hide an object one
// pixel off.
constexpr float kEps = 1e-4f;

// The least world that load_map needs: a physics world and the component kinds of all the modules.
// It holds no Config, so entities get their built-in defaults unless a test inserts one before
// calling load(). Tests build a new one for each load, which keeps entity indices and counts
// predictable.
struct Loaded {
  ecs::World world;
  std::mutex lock;
  Loaded() {
    // The physics world has to be there before the load, which puts static colliders into it; even
    // the test that loads without spawning fetches it to see that it stayed empty.
    world.insert_resource(physics::PhysicsWorld{});
    for (const auto& module : world_modules()) {
      for (const auto& kind : module.component_kinds) kind.register_kind(world);
    }
  }
  // With spawn false the map's resources are made but no zones, bodies or entities. A failed load
  // comes back as an error text, and what was stored before the failure stays in the world.
  Expected<bool> load(const std::string& path, bool spawn) { return load_map(world, lock, path, spawn); }
};

// Writes a map of 10 x 8 tiles of 32 pixels, that is 320 x 256 pixels or 3.2 x 2.56 units, with
// the given XML as its only object group. Pixel y grows downwards and world y upwards, so world y
// is (256 - y) / 100: pixel 156 is 1. Tile ids 1 to 4 belong to the first tileset and 5 to 8 to
// the second. The caller removes the file.
std::string write_map(const std::string& name, const std::string& objects) {
  // The process id keeps test processes that run at the same time from writing over each other's
  // maps. Within one process the same name gives the same path, so a map must be loaded before the
  // next one of that name is written.
  const auto path = std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()) + ".tmx");
  // The stream is a temporary that ends with this statement, so the text is flushed and the file
  // closed before the path is handed to the loader.
  std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="orthogonal" width="10" height="8" tilewidth="32" tileheight="32" infinite="0">
 <tileset firstgid="1" name="ground" tilewidth="32" tileheight="32" tilecount="4" columns="2">
  <image source="ground.png" width="64" height="64"/></tileset>
 <tileset firstgid="5" name="props" tilewidth="32" tileheight="32" tilecount="4" columns="2">
  <image source="props.png" width="64" height="64"/></tileset>
 <objectgroup id="1" name="objects">)" << objects << "</objectgroup></map>";
  return path.string();
}

// Collects entities by the components they carry, not by what the log says, so the tests can hold
// the two against each other. An entity with a SpawnPointComponent but another kind fails the test
// here.
std::vector<ecs::Entity> spawn_points(ecs::World& world) {
  std::vector<ecs::Entity> found;
  for (auto [e, kind, point] :
       ecs::join(world.entities(), std::as_const(world.write<entities::EntityTypeComponent>()),
                 std::as_const(world.write<entities::SpawnPointComponent>()))) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in
    // functions returning void.
    EXPECT_EQ(kind.kind, entities::EntityType::SpawnPoint);
    found.push_back(e);
  }
  return found;
}

// Loads the real map and checks what each stage of the load leaves behind: entities, log counts,
// zones, static bodies, borders, both grids and tile properties. The numbers are those of the map
// file, so editing the map means changing them here too.
TEST(MapLoad, BundledMapLoadsWithZonesOfEveryTypeAndColliders) {
  testing::LogCapture log;
  Loaded l;
  // Paths are relative to the working directory, which must have the maps directory beside it and,
  // for other tests, the fixtures directory in it.
  auto ok = l.load("../maps/standard/map.tmx", true);
  ASSERT_TRUE(ok) << ok.error();
  l.world.maintain();
  EXPECT_EQ(spawn_points(l.world).size(), 8u);
  for (ecs::Entity e : spawn_points(l.world)) EXPECT_NE(l.world.get<tiled::TiledObjectComponent>(e), nullptr);
  const std::string text = log.text();
  for (const char* line : {"spawnpoint: 8", "itemplatform: 1", "place: 4", "slotmachine: 2", "premiumslotmachine: 1",
                           "monument: 1", "car: 1", "policecar: 1", "motorcycle: 1", "scooter: 1", "snowmobile: 1",
                           "sleigh: 1", "tree: 24", "stone: 11", "woodwall: 3", "pigspawner: 1", "chest: 2",
                           "freechest: 1", "repairbox: 1", "guard: 1", "areamarker: 1"}) {
    // The whole line is matched, from the level to the newline. Without the prefix "car: 1" would
    // also be found in "policecar: 1", and without the newline "tree: 24" would be found in a
    // count of 240.
    EXPECT_NE(text.find(std::string("info|velmoran::modules::tiled|") + line + "\n"), std::string::npos) << line;
  }
  // Each vehicle stands where its object is, its seats made with it.
  std::size_t seats = 0;
  for (auto [e, transport, transform] :
       ecs::join(l.world.entities(), std::as_const(l.world.write<modules::transport::TransportComponent>()),
                 std::as_const(l.world.write<TransformComponent>()))) {
    // Summed over all vehicles and compared after the loop, so the test also fails when the join
    // finds no vehicle and the loop body never runs.
    seats += transport.seat_entities.size();
    EXPECT_GT(transform.position.value.x, 0.0f);
  }
  EXPECT_EQ(seats, 6u);  // one seat each: this world has no settings
  EXPECT_EQ(text.find("without a prefab"), std::string::npos) << text;
  const auto& zones = l.world.fetch<tiled::ZoneManager>();
  for (ZoneType t : {ZoneType::Normal, ZoneType::Cold, ZoneType::DiamondSpawnerZone, ZoneType::Forest, ZoneType::Hot,
                     ZoneType::Radiation}) {
    // zones_of gives null for a type that has no zone, so a pointer is enough to show that at
    // least one was loaded.
    EXPECT_NE(zones.zones_of(t), nullptr) << tiled::debug_name(t);
  }
  EXPECT_EQ(zones.zones_of(ZoneType::Hot)->size(), 2u);
  // The crater polygon covers its centre, 21 tiles from the top, column 81.
  EXPECT_TRUE(zones.in_zone(ZoneType::Radiation, {81.5f * 1.28f, (100 - 21) * 1.28f}));
  // A point far from the crater, so that a zone test answering yes everywhere does not pass.
  EXPECT_FALSE(zones.in_zone(ZoneType::Radiation, {10.0f, 10.0f}));
  // The map has 24 trees and 11 stones, yet only seven bodies: the load itself does not make a
  // body for each entity object.
  EXPECT_EQ(l.world.fetch<physics::PhysicsWorld>().body_count(), 7u);

  const auto& borders = l.world.fetch<tiled::WorldBorders>();
  // 100 tiles of 128 pixels are 12800 pixels, at 0.01 units each 128 units. Cells of 1.28 units
  // then give the 100 columns and rows expected of both grids below.
  EXPECT_FLOAT_EQ(borders.max_x, 128.0f);
  EXPECT_FLOAT_EQ(borders.max_y, 128.0f);
  const auto& grid = l.world.fetch<pathfinding::PathFindingGrid>();
  EXPECT_EQ(grid.width(), 100u);
  EXPECT_EQ(grid.height(), 100u);
  const auto& cells = l.world.fetch<modules::electricity::ElectricityTileGrid>();
  EXPECT_EQ(cells.columns, 100u);
  EXPECT_EQ(cells.rows, 100u);
  EXPECT_EQ(cells.cells.size(), 100u * 100u);
  EXPECT_FLOAT_EQ(cells.cell_size, 1.28f);

  const auto& map = l.world.fetch<tiled::TileMap>();
  // Rows are counted from the top of the map while world y rises from the bottom, hence 100 minus
  // the row.
  const tiled::TileProperties* camp = map.tile_properties_at(70.0f * 1.28f, (100 - 72) * 1.28f);
  ASSERT_NE(camp, nullptr);
  EXPECT_TRUE(camp->allow_recover);
  EXPECT_FALSE(camp->allow_build);
  // World (5, 120) is 8 units below the top edge: column 3 and row 6 from the top, counted from
  // zero.
  const tiled::TileProperties* snow = map.tile_properties_at(5.0f, 120.0f);
  ASSERT_NE(snow, nullptr);
  EXPECT_EQ(snow->biom, static_cast<int>(tiled::Biom::Winter));
  EXPECT_LT(snow->temperature, 0);
}

// The counterpart of the test above on the same map: spawn decides over zones, bodies and
// entities, but not over the resources that describe the map itself.
TEST(MapLoad, WithoutSpawnTheMapHasNoZonesOrCollidersButItsResources) {
  Loaded l;
  auto ok = l.load("../maps/standard/map.tmx", false);
  ASSERT_TRUE(ok) << ok.error();
  l.world.maintain();
  // The zone store is fetched, not looked for: it exists without spawning too, and is merely
  // empty.
  EXPECT_TRUE(l.world.fetch<tiled::ZoneManager>().zones.empty());
  EXPECT_EQ(l.world.fetch<physics::PhysicsWorld>().body_count(), 0u);
  EXPECT_EQ(l.world.entities().alive_count(), 0u);
  EXPECT_TRUE(l.world.has_resource<tiled::WorldBorders>());
  EXPECT_TRUE(l.world.has_resource<pathfinding::PathFindingGrid>());
  EXPECT_TRUE(l.world.has_resource<modules::electricity::ElectricityTileGrid>());
  EXPECT_TRUE(l.world.has_resource<tiled::TileMap>());
}

// Shows the order of the load and that it is not rolled back. Zones are stored before objects are
// placed, so they can still be read after the ellipse has stopped the load.
TEST(MapLoad, FixtureZonesAndTheUnsupportedColliderShape) {
  // The fixture holds an ellipse collider: placing its objects fails after the zones before it.
  Loaded l;
  auto failed = l.load("fixtures/maps/map_csv.tmx", true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "not implemented: Unsupported shape form for zone");
  const auto& zones = l.world.fetch<tiled::ZoneManager>();
  ASSERT_NE(zones.zones_of(ZoneType::Cold), nullptr);
  // std::get throws when the zone is held as another shape, so this also checks that a rectangle
  // object became a GeoRect. Its corners are sorted after the flip of y: min is the lower left
  // one, and the zone is 64 x 32 pixels.
  const auto& cold = std::get<tiled::GeoRect>(zones.zones_of(ZoneType::Cold)->at(0));
  EXPECT_NEAR(cold.min.x, 0.64f, kEps);
  EXPECT_NEAR(cold.min.y, 1.92f, kEps);
  EXPECT_NEAR(cold.max.x, 1.28f, kEps);
  EXPECT_NEAR(cold.max.y, 2.24f, kEps);
  // Read as the first zone of its type; a point object stays a point and is not widened into an
  // area.
  EXPECT_EQ(std::get<tiled::GeoPoint>(zones.zones_of(ZoneType::Hot)->at(0)), (tiled::GeoPoint{0, 0}));
  EXPECT_NE(zones.zones_of(ZoneType::Radiation), nullptr);
  EXPECT_EQ(zones.zones_of(ZoneType::Forest), nullptr);  // only in a group inside a group
}

TEST(MapLoad, CollidersStandWhereTheObjectsAreAtZeroAndNinetyDegrees) {
  // On the 256-pixel-high map, pixel (100, -244) is world (1, 5); 200 x 100 pixels is 2 x 1.
  const std::string path = write_map("colliders", R"(
  <object id="1" class="collider" x="100" y="-244" width="200" height="100"/>
  <object id="2" class="collider" x="100" y="-244" width="200" height="100" rotation="90"/>
  <object id="3" class="collider" x="100" y="156"><polygon points="0,0 100,0 100,100 0,100"/></object>
  <object id="4" class="Collider" x="0" y="0" width="10" height="10"/>
  <object id="5" class="zone:lava" x="0" y="0" width="10" height="10"/>
  <object id="6" class="Zone:cold" x="0" y="0" width="10" height="10"/>
  <object id="7" class="tree" x="0" y="0" width="10" height="10"/>)");
  // Class names of colliders and zones are matched with their case: "Collider" and "Zone:cold"
  // make nothing, and neither does the unknown zone type "lava". Of the seven objects only the
  // first three become bodies.
  Loaded l;
  auto ok = l.load(path, true);
  // Removed before the result is checked, since a failing ASSERT leaves the test at once and the
  // file would stay behind. The loader has read all it needs by then.
  std::filesystem::remove(path);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_TRUE(l.world.fetch<tiled::ZoneManager>().zones.empty());
  auto& phys = l.world.fetch_mut<physics::PhysicsWorld>();
  // The tree is an entity object and adds no body, so three bodies are the three lower-case
  // colliders.
  ASSERT_EQ(phys.body_count(), 3u);
  struct Case {
    Vec2 point;
    bool inside;
  };
  // Point queries show where each collider's area lies.
  const Case cases[] = {
      {{2.0f, 4.5f}, true},   {{2.9f, 4.1f}, true},   // unrotated box (1..3, 4..5)
      {{0.5f, 4.0f}, true},   {{0.9f, 3.1f}, true},   // turned box centred at (0.5, 4): (0..1, 3..5)
      {{1.5f, 0.5f}, true},   {{1.9f, 0.1f}, true},   // polygon square (1..2, 0..1)
      {{1.5f, 2.0f}, false},  {{3.5f, 4.5f}, false},
  };
  // No simulation step is run here between the load and the queries, so the colliders must be
  // findable as soon as the map is loaded. The turned box comes from turning its centre about the
  // top-left corner (1, 5): the offset (1, -0.5) becomes (-0.5, -1), which gives (0.5, 4).
  for (const Case& c : cases) {
    // A new list for each point, so that a hit on one point cannot count for the next.
    std::vector<physics::ColliderHandle> hits;
    phys.query_point(c.point, {}, hits);
    EXPECT_EQ(!hits.empty(), c.inside) << c.point.x << "," << c.point.y;
  }
}

TEST(MapLoad, EntityObjectsAreMadeByTheFactoryAtTheirPlace) {
  // On the 256-pixel-high map, pixel (100, -244) is world (1, 5).
  const std::string path = write_map("entities", R"(
  <object id="1" class="spawnpoint" x="100" y="-244" width="200" height="100"/>
  <object id="2" class="SpawnPoint" x="100" y="-244" width="200" height="100" rotation="90">
   <properties><property name="guid" value="north-gate"/></properties></object>
  <object id="3" class="SPAWNPOINT" x="100" y="-244"><point/></object>
  <object id="4" class="spawnpoint" x="100" y="-244"><polygon points="0,0 100,0 100,100"/></object>
  <object id="5" class="areamarker" x="0" y="156" width="100" height="100"/>
  <object id="6" class="spawn_point" x="0" y="0"/>
  <object id="7" class="Santa" x="0" y="0"/>
  <object id="8" class="santa" x="0" y="0"/>
  <object id="9" class="santa" x="0" y="0"/>
  <object id="10" class="" x="0" y="0"/>)");
  // The capture starts before the load, because the counts checked at the end are logged during
  // it.
  testing::LogCapture log;
  Loaded l;
  // Settings go in before the load, as the entities are built from them while it runs. This guid
  // is the value for the whole kind, which an object's own property can replace.
  l.world.insert_resource(Config::from_json_text(R"({"entities": {"spawnpoint": {"guid": "from-settings"}}})").value());
  auto ok = l.load(path, true);
  std::filesystem::remove(path);
  ASSERT_TRUE(ok) << ok.error();
  l.world.maintain();
  // Kinds are matched without regard to case, so "SPAWNPOINT" and "Santa" count. "spawn_point" and
  // the empty class name no kind and are passed over without an error, which leaves eight of the
  // ten objects.
  ASSERT_EQ(l.world.entities().alive_count(), 8u) << "five spawn points and markers, three Santas";
  struct Case {
    Vec2 position;
    float rotation;
    const char* guid;
  };
  // In the order of the objects in the map. A turned entity keeps the centre of the unturned
  // rectangle, (2, 4.5), while a collider object of the same size and turn moves to (0.5, 4). The
  // map turns clockwise in degrees and the world counter-clockwise in radians, so 90 becomes
  // -1.5707963.
  const Case cases[] = {
      {{2.0f, 4.5f}, 0.0f, "from-settings"},  // the centre of the rectangle
      {{2.0f, 4.5f}, -1.5707963f, "north-gate"},  // turned, the property over the kind's setting
      {{1.0f, 5.0f}, 0.0f, "from-settings"},  // the point itself
      {{1.0f, 5.0f}, 0.0f, "from-settings"},  // a polygon at its position
      {{0.5f, 0.5f}, 0.0f, nullptr},          // the area marker, without settings
  };
  // Entities are looked up by index, which works because the world was empty and objects are made
  // in map order: index i belongs to cases[i]. The three Santas come after these five.
  for (std::uint32_t i = 0; i < 5; ++i) {
    const ecs::Entity e = l.world.entities().at(i);
    const auto* t = l.world.get<TransformComponent>(e);
    ASSERT_NE(t, nullptr) << i;
    EXPECT_NEAR(t->position.value.x, cases[i].position.x, kEps) << i;
    EXPECT_NEAR(t->position.value.y, cases[i].position.y, kEps) << i;
    // The value alone is not enough: the position must also be marked as set and as changed.
    EXPECT_TRUE(t->position.is_setted && t->position.dirty) << i;
    EXPECT_NEAR(t->rotation.value, cases[i].rotation, kEps) << i;
    const auto* guid = l.world.get<modules::guid::GUIDComponent>(e);
    // The area marker has neither a guid property nor a setting for one, so it must lack the
    // component altogether, not hold an empty text.
    if (cases[i].guid == nullptr) {
      EXPECT_EQ(guid, nullptr) << i;
    } else {
      ASSERT_NE(guid, nullptr) << i;
      EXPECT_EQ(guid->guid, cases[i].guid) << i;
    }
  }
  EXPECT_EQ(spawn_points(l.world).size(), 4u);
  // Index 4 is the area marker, the fifth object of the map.
  EXPECT_NE(l.world.get<modules::minimap::MinimapComponent>(l.world.entities().at(4)), nullptr);
  const std::string text = log.text();
  // Counts are kept by the class as it is spelled in the map: objects 1 and 4 make two of
  // "spawnpoint", while "SpawnPoint" has a line of its own although it is the same kind.
  EXPECT_NE(text.find("info|velmoran::modules::tiled|spawnpoint: 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("info|velmoran::modules::tiled|SpawnPoint: 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("info|velmoran::modules::tiled|areamarker: 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("info|velmoran::modules::tiled|santa: 2\n"), std::string::npos) << text;
  // Objects that name no kind are left out of the count.
  EXPECT_NE(text.find("info|velmoran::modules::tiled|Map entity objects spawned: 8\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("without a prefab"), std::string::npos) << text;
}

// A dotted property name is a path into the kind's settings: "trap.damage" replaces damage in the
// trap section and nothing else there. Here 7 wins over 3, while auto_destroy keeps the value of
// the settings.
TEST(MapLoad, ATrapObjectBecomesATrapWithItsPropertiesOverItsSection) {
  const std::string path = write_map("trap", R"(
  <object id="1" class="trap" x="100" y="-244">
   <properties><property name="trap.damage" type="float" value="7"/></properties><point/></object>)");
  Loaded l;
  l.world.insert_resource(
      Config::from_json_text(R"({"entities": {"trap": {"trap": {"damage": 3, "auto_destroy": true}}}})").value());
  auto ok = l.load(path, true);
  std::filesystem::remove(path);
  ASSERT_TRUE(ok) << ok.error();
  l.world.maintain();
  ASSERT_EQ(l.world.entities().alive_count(), 1u);
  // The only entity of a fresh world, so it has index 0.
  const ecs::Entity trap = l.world.entities().at(0);
  EXPECT_EQ(l.world.get<entities::EntityTypeComponent>(trap)->kind, entities::EntityType::Trap);
  const auto* t = l.world.get<TransformComponent>(trap);
  EXPECT_NEAR(t->position.value.x, 1.0f, kEps);
  EXPECT_NEAR(t->position.value.y, 5.0f, kEps);
  const auto* held = l.world.get<modules::traps::TrapComponent>(trap);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->damage, 7.0f);  // the object's property over the kind's section
  EXPECT_TRUE(held->auto_destroy);
  EXPECT_FALSE(held->held.has_value());
}

// An object that cannot be built or placed ends the load with an error, unlike one whose class
// names no kind, which is skipped. The entity being made must not stay in the world.
TEST(MapLoad, EntityObjectsThatCannotBePlacedStopTheLoad) {
  struct Case {
    std::string objects;
    std::string error;
  };
  // Error texts are compared whole, so a change of wording shows up here. In the last one y is
  // already a world coordinate, pixel row 0 being 2.56, while width and height are still the 32
  // pixels of the file.
  const Case cases[] = {
      // A bag is made without components, so it has no place to be put at.
      {R"(<object id="1" class="bag" x="0" y="0"/>)", "Can't find transform component on entity 'bag'"},
      {R"(<object id="1" class="spawnpoint" x="0" y="0"><properties><property name="a..b" value="1"/></properties></object>)",
       "Can't override parameter: a..b"},
      // An override the kind cannot take names its key.
      {R"(<object id="1" class="itemplatform" x="0" y="0"><properties><property name="physics.shape.shape" value="rect"/></properties></object>)",
       "Map object 1 ('itemplatform'): Bad setting root.physics.shape.shape: \"rect\" is no shape kind (circle or "
       "cuboid)"},
      // A tile is drawn over a rectangle only.
      {R"(<object id="1" class="spawnpoint" gid="1" x="0" y="0" width="32" height="32"><ellipse/></object>)",
       "Object with tile data has non-rect shape: Object { id: 1, name: \"\", type: \"spawnpoint\", x: 0, y: 2.56, "
       "width: 32, height: 32, rotation: 0, shape: Ellipse, tile: yes }"},
  };
  for (const Case& c : cases) {
    const std::string path = write_map("bad_entities", c.objects);
    // A new world for each case, so that the count of zero below speaks for this object alone.
    Loaded l;
    auto failed = l.load(path, true);
    std::filesystem::remove(path);
    ASSERT_FALSE(failed) << c.objects;
    EXPECT_EQ(failed.error(), c.error);
    l.world.maintain();
    EXPECT_EQ(l.world.entities().alive_count(), 0u) << c.objects;  // nothing half-made is left
  }
}

// The highest bits of a tile id in the file are flip flags and must be taken off before the
// tileset is looked up: 2684354566 is 2147483648 (horizontal) + 536870912 (diagonal) + 6. The
// second tileset starts at 5, so 6 is its tile 1. The tileset index counts from zero.
TEST(MapLoad, EntityObjectsKeepTheirObjectIdAndTileObjectsTheirTileImage) {
  // On the 256-pixel-high map, pixel (100, -244) is world (1, 5) and (100, 156) is (1, 1).
  // gid 2684354566 is gid 6 (the props tileset's tile 1) flipped horizontally and diagonally;
  // gid 1073741827 is gid 3 (the ground tileset's tile 2) flipped vertically.
  const std::string path = write_map("tile_objects", R"(
  <object id="11" class="spawnpoint" x="100" y="-244"><point/></object>
  <object id="12" class="spawnpoint" x="100" y="-244" width="200" height="100">
   <properties><property name="shape_from_tiled" type="bool" value="true"/></properties></object>
  <object id="13" class="spawnpoint" gid="2" x="100" y="156" width="64" height="64"/>
  <object id="14" class="areamarker" gid="2684354566" x="100" y="156" width="64" height="32">
   <properties><property name="image.layer" value="Top"/><property name="image.scale_x" type="float" value="1.5"/></properties></object>
  <object id="15" class="spawnpoint" x="0" y="0" width="10" height="10"><ellipse/>
   <properties><property name="shape_from_tiled" type="bool" value="true"/></properties></object>
  <object id="16" class="spawnpoint" gid="1073741827" x="0" y="256" width="32" height="64">
   <properties><property name="image.scale_x" value="wide"/></properties></object>)");
  Loaded l;
  // Gives the area marker a layer and scale_y but no scale_x, so that object 14 shows all sources
  // at work: its property sets the layer over this one, and scale_y comes from here.
  l.world.insert_resource(
      Config::from_json_text(R"({"entities": {"areamarker": {"image": {"layer": "Ground", "scale_y": 0.25}}}})").value());
  auto ok = l.load(path, true);
  std::filesystem::remove(path);
  ASSERT_TRUE(ok) << ok.error();
  // The fields expected in a TileImageComponent: the tile after the flags are split off, then how
  // it is drawn.
  struct Image {
    std::int32_t tileset_index, tile_id;
    bool flip_h, flip_v, flip_d;
    const char* layer;
    float scale_x, scale_y;
  };
  // An empty image means that the entity must have no TileImageComponent, as for objects without a
  // tile.
  struct Case {
    std::uint32_t object_id;
    Vec2 position;
    std::optional<Image> image;
  };
  // Placing puts the centre half a height below the object's y for tile objects as well: object 13
  // stands at (1, 1) with 64 x 64 pixels and lands at (1.32, 0.68). The default scale is the
  // object's size in units over the tile's pixels, for each axis by itself: object 16 has 0.32 /
  // 32 = 0.01 across and 0.64 / 32 = 0.02 upwards.
  const Case cases[] = {
      {11, {1.0f, 5.0f}, std::nullopt},
      // Without a PhysicsComponent shape_from_tiled changes nothing.
      {12, {2.0f, 4.5f}, std::nullopt},
      // Default scales make the 32-pixel tile cover the object's 0.64 x 0.64 units.
      {13, {1.32f, 0.68f}, Image{0, 1, false, false, false, "Default", 0.02f, 0.02f}},
      // The property wins over the kind's setting; the setting over the default.
      {14, {1.32f, 0.84f}, Image{1, 1, true, false, true, "Top", 1.5f, 0.25f}},
      // An ellipse is no collider shape, but it only matters to an entity with a collider.
      {15, {0.05f, 2.51f}, std::nullopt},
      // An unreadable scale falls back to its default.
      {16, {0.16f, -0.32f}, Image{0, 2, false, true, false, "Default", 0.01f, 0.02f}},
  };
  l.world.maintain();
  // The objects' property texts stay with the map for the scripts to read.
  const auto& kept = l.world.fetch<tiled::TileMap>().object_properties;
  // Properties are kept under the id the object has in the map, not under an entity. The ASSERT
  // guards the at() calls below, which throw on a missing id.
  ASSERT_TRUE(kept.contains(14));
  EXPECT_EQ(kept.at(14).at("image.layer"), "Top");
  // Kept as the text of the file, although the property is declared a float.
  EXPECT_EQ(kept.at(14).at("image.scale_x"), "1.5");
  // Checked before the loop, which pairs entity i with cases[i] and needs one entity for each
  // object.
  ASSERT_EQ(l.world.entities().alive_count(), std::size(cases));
  for (std::uint32_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const ecs::Entity e = l.world.entities().at(i);
    const auto* object = l.world.get<tiled::TiledObjectComponent>(e);
    ASSERT_NE(object, nullptr) << c.object_id;
    EXPECT_EQ(object->object_id, c.object_id);
    const auto* t = l.world.get<TransformComponent>(e);
    EXPECT_NEAR(t->position.value.x, c.position.x, kEps) << c.object_id;
    EXPECT_NEAR(t->position.value.y, c.position.y, kEps) << c.object_id;
    const auto* image = l.world.get<tiled::TileImageComponent>(e);
    if (!c.image) {
      EXPECT_EQ(image, nullptr) << c.object_id;
      // Entities without an image are done here; the checks below read through the pointer.
      continue;
    }
    ASSERT_NE(image, nullptr) << c.object_id;
    EXPECT_EQ(image->tileset_index.value, c.image->tileset_index) << c.object_id;
    EXPECT_EQ(image->tile_id.value, c.image->tile_id) << c.object_id;
    EXPECT_EQ(image->flip_h.value, c.image->flip_h) << c.object_id;
    EXPECT_EQ(image->flip_v.value, c.image->flip_v) << c.object_id;
    EXPECT_EQ(image->flip_d.value, c.image->flip_d) << c.object_id;
    EXPECT_EQ(image->layer.value, c.image->layer) << c.object_id;
    EXPECT_NEAR(image->scale_x.value, c.image->scale_x, kEps) << c.object_id;
    EXPECT_NEAR(image->scale_y.value, c.image->scale_y, kEps) << c.object_id;
    // Every field is sent with the entity.
    for (bool sent : {image->tileset_index.is_setted && image->tileset_index.dirty,
                      image->tile_id.is_setted && image->tile_id.dirty, image->flip_h.is_setted && image->flip_h.dirty,
                      image->flip_v.is_setted && image->flip_v.dirty, image->flip_d.is_setted && image->flip_d.dirty,
                      image->layer.is_setted && image->layer.dirty, image->scale_x.is_setted && image->scale_x.dirty,
                      image->scale_y.is_setted && image->scale_y.dirty}) {
      EXPECT_TRUE(sent) << c.object_id;
    }
  }
}

// Map objects in world units, as the loader sees them after conversion.
tiled::MapObject rectangle_object(float x, float y, float w, float h, float rotation = 0.0f) {
  // x and y are the top-left corner with world y pointing up, so the rectangle reaches from y down
  // to y - h. The rotation is in degrees, clockwise, as in the map file.
  tiled::MapObject o;
  o.x = x;
  o.y = y;
  o.rotation = rotation;
  o.shape.kind = tiled::ShapeKind::Rectangle;
  o.shape.width = w;
  o.shape.height = h;
  return o;
}

// For shapes other than rectangles: the size is zero and the points are offsets from (x, y), not
// world positions.
tiled::MapObject shaped_object(tiled::ShapeKind kind, float x, float y, std::vector<tiled::Point> points = {}) {
  tiled::MapObject o = rectangle_object(x, y, 0.0f, 0.0f);
  o.shape.kind = kind;
  o.shape.point = {x, y};
  o.shape.points = std::move(points);
  return o;
}

// Tests place_map_entity by itself on a small world. It moves the transform, moves the initial
// position if the entity has one, and returns false when there is no transform to move.
TEST(MapLoad, PlacingAnEntityAlsoSetsTheInitialPositionItHas) {
  ecs::World world;
  world.register_component<TransformComponent>();
  world.register_component<InitialPositionComponent>();
  struct Case {
    tiled::MapObject object;
    Vec2 position;
    float rotation;  // the builder gave 0.7
  };
  // The rotation is written only when the object is really turned: 0 and 0.05 degrees leave the
  // builder's 0.7 alone, while 30 degrees replace it with -30 * pi / 180 = -0.5235988. Points and
  // polylines are placed at their own position, without any centre.
  const Case cases[] = {
      {rectangle_object(1.0f, 5.0f, 2.0f, 1.0f), {2.0f, 4.5f}, 0.7f},
      {rectangle_object(1.0f, 5.0f, 2.0f, 1.0f, 0.05f), {2.0f, 4.5f}, 0.7f},
      {rectangle_object(1.0f, 5.0f, 2.0f, 1.0f, 30.0f), {2.0f, 4.5f}, -0.5235988f},
      {shaped_object(tiled::ShapeKind::Point, 3.0f, 4.0f), {3.0f, 4.0f}, 0.7f},
      {shaped_object(tiled::ShapeKind::Polyline, 3.0f, 4.0f, {{0, 0}, {1, 1}}), {3.0f, 4.0f}, 0.7f},
  };
  for (const Case& c : cases) {
    // Two entities that differ only in the InitialPositionComponent. Both start at (9, 9), which
    // no case expects, so a position that was not written cannot pass.
    const ecs::Entity with = world.create_entity();
    world.insert(with, TransformComponent({9.0f, 9.0f}, 0.7f));
    world.insert(with, InitialPositionComponent{{9.0f, 9.0f}});
    const ecs::Entity without = world.create_entity();
    world.insert(without, TransformComponent({9.0f, 9.0f}, 0.7f));
    ASSERT_TRUE(place_map_entity(c.object, with, world));
    ASSERT_TRUE(place_map_entity(c.object, without, world));
    for (ecs::Entity e : {with, without}) {
      const auto* t = world.get<TransformComponent>(e);
      EXPECT_NEAR(t->position.value.x, c.position.x, kEps) << c.object.rotation;
      EXPECT_NEAR(t->position.value.y, c.position.y, kEps) << c.object.rotation;
      EXPECT_NEAR(t->rotation.value, c.rotation, kEps) << c.object.rotation;
    }
    const auto* initial = world.get<InitialPositionComponent>(with);
    EXPECT_NEAR(initial->position.x, c.position.x, kEps);
    EXPECT_NEAR(initial->position.y, c.position.y, kEps);
    // Placing updates an initial position but must not add one.
    EXPECT_FALSE(world.has<InitialPositionComponent>(without));
  }
  // Nothing to place: no transform, or a dead entity.
  const ecs::Entity bare = world.create_entity();
  world.insert(bare, InitialPositionComponent{{9.0f, 9.0f}});
  EXPECT_FALSE(place_map_entity(rectangle_object(1.0f, 5.0f, 2.0f, 1.0f), bare, world));
  // Without a transform the call changes nothing at all, not even the initial position that it
  // could have written.
  EXPECT_EQ(world.get<InitialPositionComponent>(bare)->position, (Vec2{9.0f, 9.0f}));
  const ecs::Entity dead = world.create_entity();
  world.insert(dead, TransformComponent({9.0f, 9.0f}, 0.7f));
  // The handle is kept after the entity is gone, to show that a stale one is refused.
  world.delete_entity(dead);
  world.maintain();
  EXPECT_FALSE(place_map_entity(rectangle_object(1.0f, 5.0f, 2.0f, 1.0f), dead, world));
}

// Tests take_object_shape, which puts the object's outline in place of the entity's collider shape
// and moves the transform to match. It returns an error for a shape that cannot be a collider,
// false for an entity without a collider, and true when the shape was taken.
TEST(MapLoad, ShapeFromTiledGivesTheColliderTheObjectsShapeAndPlace) {
  tiled::MapObject tile = rectangle_object(1.0f, 5.0f, 2.0f, 1.0f);
  // An empty reference will do: that the object has a tile at all is what changes its anchor from
  // the top-left to the bottom-left corner, so the centre is at 5 + 0.5 instead of 5 - 0.5.
  tile.tile = tiled::TileRef{};
  struct Case {
    const char* name;
    tiled::MapObject object;
    physics::ShapeKind kind;
    Vec2 half_extents;  // rectangles
    std::size_t vertices;  // polygons
    Vec2 position;
  };
  // Half extents are half of the 2 x 1 size and stay (1, 0.5) for the turned box, whose turn shows
  // only in its centre. Of the polygon's five points (0.5, 0.5) lies inside the square, so the
  // hull has four vertices.
  const Case cases[] = {
      // The box's centre: the rectangle hangs below its top-left corner.
      {"box", rectangle_object(1.0f, 5.0f, 2.0f, 1.0f), physics::ShapeKind::Rectangle, {1.0f, 0.5f}, 0, {2.0f, 4.5f}},
      // Turned by 90 degrees clockwise about the corner.
      {"turned box", rectangle_object(1.0f, 5.0f, 2.0f, 1.0f, 90.0f), physics::ShapeKind::Rectangle, {1.0f, 0.5f}, 0,
       {0.5f, 4.0f}},
      // A tile object stands on its bottom-left corner.
      {"tile box", tile, physics::ShapeKind::Rectangle, {1.0f, 0.5f}, 0, {2.0f, 5.5f}},
      // The hull of a polygon is placed at the object's position; the repeated point is dropped.
      {"polygon",
       shaped_object(tiled::ShapeKind::Polygon, 1.0f, 5.0f, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}}),
       physics::ShapeKind::ConvexPolygon, {}, 4, {1.0f, 5.0f}},
  };
  for (const Case& c : cases) {
    ecs::World world;
    world.register_component<TransformComponent>();
    world.register_component<physics::PhysicsComponent>();
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent({9.0f, 9.0f}, 0.7f));
    world.insert(e, physics::new_physics_component());
    // Registered after the component is inserted and before the call, so the events read below
    // come from take_object_shape and not from the set-up.
    auto changes = world.write<physics::PhysicsComponent>().register_reader();
    auto taken = take_object_shape(c.object, e, world);
    ASSERT_TRUE(taken) << c.name << ": " << taken.error();
    // The value inside the result is a separate answer: a call can succeed and still report that
    // no shape was taken.
    EXPECT_TRUE(*taken) << c.name;
    const auto& shape = world.get<physics::PhysicsComponent>(e)->shape;
    EXPECT_EQ(shape.kind(), c.kind) << c.name;
    if (c.kind == physics::ShapeKind::Rectangle) {
      EXPECT_EQ(shape.half_extents(), c.half_extents) << c.name;
    } else {
      EXPECT_EQ(shape.vertices().size(), c.vertices) << c.name;
    }
    const auto* t = world.get<TransformComponent>(e);
    EXPECT_NEAR(t->position.value.x, c.position.x, kEps) << c.name;
    EXPECT_NEAR(t->position.value.y, c.position.y, kEps) << c.name;
    EXPECT_FLOAT_EQ(t->rotation.value, 0.7f) << c.name;  // the rotation is not written again
    // The new shape must be announced as a modification of the component, or readers of these
    // events would not learn of it.
    const auto events = world.read<physics::PhysicsComponent>().read_events(changes);
    EXPECT_NE(std::find(events.begin(), events.end(), ecs::ComponentEvent{ecs::ComponentEventKind::modified, e.index}),
              events.end())
        << c.name;
  }
}

// Refused are an ellipse, a point, an open polyline and a polygon whose three points lie on one
// line and so enclose no area. The same objects are no error for an entity without a collider,
// since its shape is never needed.
TEST(MapLoad, ShapeFromTiledRefusesShapesWithoutAColliderAndSkipsEntitiesWithoutOne) {
  ecs::World world;
  world.register_component<TransformComponent>();
  world.register_component<physics::PhysicsComponent>();
  const ecs::Entity with = world.create_entity();
  world.insert(with, TransformComponent({9.0f, 9.0f}, 0.7f));
  world.insert(with, physics::new_physics_component());
  const ecs::Entity without = world.create_entity();
  world.insert(without, TransformComponent({9.0f, 9.0f}, 0.7f));
  for (const tiled::MapObject& object :
       {shaped_object(tiled::ShapeKind::Ellipse, 1.0f, 5.0f), shaped_object(tiled::ShapeKind::Point, 1.0f, 5.0f),
        shaped_object(tiled::ShapeKind::Polyline, 1.0f, 5.0f, {{0, 0}, {1, 0}, {1, 1}}),
        shaped_object(tiled::ShapeKind::Polygon, 1.0f, 5.0f, {{0, 0}, {1, 1}, {2, 2}})}) {
    auto refused = take_object_shape(object, with, world);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "not implemented: Unsupported shape form for zone");
    auto skipped = take_object_shape(object, without, world);
    ASSERT_TRUE(skipped);
    EXPECT_FALSE(*skipped);
  }
  // Nothing changed on either entity.
  EXPECT_EQ(world.get<physics::PhysicsComponent>(with)->shape.half_extents(), (Vec2{1.0f, 1.0f}));
  // A refusal must come before anything is written, so both transforms are still at (9, 9).
  for (ecs::Entity e : {with, without}) EXPECT_EQ(world.get<TransformComponent>(e)->position.value, (Vec2{9.0f, 9.0f}));
}

// Borders follow the map's size in pixels, but grid cells are 1.28 units whatever the tile size.
// Ten tiles of 100 pixels are 10 units, and 10 / 1.28 = 7.8 is rounded down to 7 cells.
TEST(MapLoad, BordersAndGridSizes) {
  struct Case {
    std::uint32_t width, height, tile_width, tile_height;
    float max_x, max_y;
    std::size_t columns, rows;
  };
  const Case cases[] = {
      {100, 50, 128, 128, 128.0f, 64.0f, 100, 50},
      {10, 10, 100, 100, 10.0f, 10.0f, 7, 7},
      {0, 0, 32, 32, 0.0f, 0.0f, 0, 0},
  };
  for (const Case& c : cases) {
    tiled::TiledMap map;
    map.width = c.width;
    map.height = c.height;
    map.tile_width = c.tile_width;
    map.tile_height = c.tile_height;
    const tiled::WorldBorders b = world_borders_of(map);
    EXPECT_FLOAT_EQ(b.min_x, 0.0f);
    EXPECT_FLOAT_EQ(b.max_x, c.max_x);
    EXPECT_FLOAT_EQ(b.max_y, c.max_y);
    const GridSize g = grid_size_of(b);
    EXPECT_EQ(g.columns, c.columns) << c.width;
    EXPECT_EQ(g.rows, c.rows) << c.height;
  }
  // A negative or NaN extent must give an empty grid. It has to be caught before the conversion,
  // as casting such a float to an unsigned integer is undefined in C++.
  EXPECT_EQ(grid_size_of({0, 0, -5.0f, NAN}).columns, 0u);
  EXPECT_EQ(grid_size_of({0, 0, -5.0f, NAN}).rows, 0u);
}

TEST(MapLoad, UnreadableMapStopsWithTheMapLoaderMessage) {
  Loaded l;
  auto failed = l.load("fixtures/maps/nothing_here.tmx", true);
  ASSERT_FALSE(failed);
  // rfind with position 0 tests for a prefix. What follows the path is the reader's own reason and
  // is left open.
  EXPECT_EQ(failed.error().rfind("Can't load map file from: fixtures/maps/nothing_here.tmx: ", 0), 0u);
  // The empty zone store is there before the map is read.
  EXPECT_TRUE(l.world.has_resource<tiled::ZoneManager>());
  // The tile map is stored only once the file has been read, so after this failure there is none.
  EXPECT_FALSE(l.world.has_resource<tiled::TileMap>());
}

// Three maps that fail at different stages. The first two name the map file in their error, while
// the flat polygon gives the plain message about its shape.
TEST(MapLoad, MapsTooLargeForAPathGridOrWithNonFiniteCollidersAreMapErrors) {
  // A map of 2e9 x 2e9 tiles of 128 px asks for a grid whose cell count does not fit.
  const auto huge = std::filesystem::temp_directory_path() / ("huge" + std::to_string(::getpid()) + ".tmx");
  // The map needs no layers or objects: its size alone is what the path grid has to refuse, before
  // memory for the cells is asked for.
  std::ofstream(huge) << R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="orthogonal" width="2000000000" height="2000000000" tilewidth="128" tileheight="128" infinite="0"></map>)";
  struct Case {
    std::string path;
    std::string message_start;
  };
  const Case cases[] = {
      {huge.string(), "Can't load map file from: " + huge.string() + ": Can't build the path-finding grid"},
      {"fixtures/maps/collider_nan.tmx", "Can't load map file from: fixtures/maps/collider_nan.tmx: "},
      {"fixtures/maps/collider_flat_polygon.tmx", "not implemented: Unsupported shape form for zone"},
  };
  for (const Case& c : cases) {
    Loaded l;
    auto failed = l.load(c.path, true);
    ASSERT_FALSE(failed) << c.path;
    // Only the start is compared, because the rest of the text depends on the case; the full error
    // is printed when the check fails.
    EXPECT_EQ(failed.error().rfind(c.message_start, 0), 0u) << failed.error();
  }
  std::filesystem::remove(huge);
}

}  // namespace
}  // namespace velmoran::server

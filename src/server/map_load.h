#pragma once
// Map loading into the world: the game map's zones, static colliders and
// entities, then the resources that describe the map's geometry. It
// brings the TMX reader, the physics world and the path grid together, so it
// lives with the composition root rather than in any one of them.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/grouploader/group_loader.h"
#include "modules/minimap/components.h"
#include "modules/tiled/tilemap.h"
#include "modules/tiled/world_borders.h"
#include "utils/expected.h"

namespace velmoran::core::gameworld {
struct GameWorld;
}

namespace velmoran::server {

inline constexpr float kGridCellSize = 1.28f;

// Turns the objects of a loaded map into zones (into ZoneManager), static
// colliders (into the physics world) and entities made by the entity factory
// from their kind's settings section with the object's properties over it.
// Returns the entities created, in object order.
// Errors: "not implemented: Unsupported shape form for zone" for a zone,
// collider or shape_from_tiled entity of a shape that can't be one; "Can't
// override parameter: <name>"; "Can't find transform component on entity
// '<type>'"; "Object with tile data has non-rect shape: <object>"; a missing
// ZoneManager resource. A world without a physics world gets one for the
// colliders.
Expected<std::vector<ecs::Entity>> load_tiled_map_objects(const tiled::TileMap& tilemap, ecs::World& world);

// Puts an entity made from a map object where the object stands: the centre
// of a rectangle or ellipse, a point itself, a polygon's or polyline's
// position. The rotation is written only above 0.1 degrees; an
// InitialPositionComponent takes the same position. False (nothing written)
// when the entity is dead or has no TransformComponent.
bool place_map_entity(const tiled::MapObject& object, ecs::Entity entity, ecs::World& world);

// Gives the entity's PhysicsComponent the collider shape of the object and
// moves its transform to where a static collider of the object would stand
// (the rotation is left as it is). False when the entity has no
// PhysicsComponent; "not implemented: Unsupported shape form for zone" for an
// ellipse, point, polyline or flat polygon.
Expected<bool> take_object_shape(const tiled::MapObject& object, ecs::Entity entity, ecs::World& world);

// The playable rectangle of a map: (0, 0) to its size in world units, computed in 32-bit floats.
tiled::WorldBorders world_borders_of(const tiled::TiledMap& map);

// The minimap data of a map: its tile size in pixels and its size in tiles
// (each capped at the largest signed 32-bit value), with no points yet.
modules::minimap::MapDataHolder minimap_data_of(const tiled::TiledMap& map);

// Grid cells of 1.28 units over the borders: each size / 1.28 in 32-bit
// floats, truncated; negative or NaN gives 0, too large saturates.
struct GridSize {
  std::size_t columns = 0;
  std::size_t rows = 0;
};
GridSize grid_size_of(const tiled::WorldBorders& borders);

// Loads the map file into the world, taking `world_lock` only around the
// world changes: inserts an empty ZoneManager, reads the map, logs
// "Load map: <path>", places the map objects when `spawn` is set, then inserts
// WorldBorders, PathFindingGrid, MapDataHolder and the Tilemap. A map that can't be read
// gives "Can't load map file from: <path>: <reason>".
Expected<bool> load_map(ecs::World& world, std::mutex& world_lock, const std::string& path, bool spawn);

// The start-up step: loads the map file into the game world as above, then
// maintains the world as a tick's end does, so that the first tick's systems
// see the map's entities; a failure stops the process with its message.
// `spawn` is false with --nospawn.
void load_map(core::gameworld::GameWorld& game_world, const std::string& path, bool spawn);

}  // namespace velmoran::server

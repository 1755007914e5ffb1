#pragma once
// Map groups: small Tiled maps holding ready-made arrangements of map objects
// that game rules place into the running world. Each group file of a folder is
// loaded once at set-up and found later by its file name without ".tmx".
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "modules/tiled/geometry.h"
#include "modules/tiled/tilemap.h"
#include "utils/expected.h"

namespace velmoran {

struct ObjectGroup {
  // Index in tilemap.objects of the first object named exactly "main".
  std::optional<std::size_t> main_index;
  tiled::TileMap tilemap;
};

// Resource: group name → group.
struct GroupLoader {
  std::unordered_map<std::string, ObjectGroup> groups;
};

}  // namespace velmoran

namespace velmoran::ecs {
class World;
}

namespace velmoran {

// Loads every "*.tmx" file of the folder that has an object named "main".
// Bare collider objects (class "collider") and zone objects ("zone:...") are
// left out of a group, with one warning for the group: what a placed group
// makes must go with its main entity, and those would stay for good (a bare
// collider where no client sees it).
// Errors: "assertion failed: directory.is_dir()" for a path that is no folder,
// "Can't read directory: <path>" when it can't be listed, and the map loader's
// "Can't load map file from: ..." for a file that can't be read.
Expected<GroupLoader> load_group_directory(const std::string& directory);

// A copy of the group stored under exactly that name, or nothing.
std::optional<ObjectGroup> find_object_group(const GroupLoader& loader, std::string_view name);

// The rectangle (world units, y up) enclosing the boxes of all objects of the
// group: rectangles and ellipses from their top-left corner (bottom-left for
// tile objects), points as a 1 × 1 box centred on the point, polygons and
// polylines over their vertices. Nothing for a group without objects.
std::optional<tiled::GeoRect> group_bounds(const ObjectGroup& group);

}  // namespace velmoran

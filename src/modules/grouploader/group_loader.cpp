#include "modules/grouploader/group_loader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "modules/tiled/map_objects.h"
#include "utils/log.h"

namespace velmoran {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLoaderLogTarget = "velmoran::modules::grouploader";

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    const std::uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// A placed group makes its objects as the map's own are made, but only its
// entities go with its main entity (they are its children): a bare collider
// would stand for good, where no client sees it, and a zone would stay for
// good too. Such objects are left out of the group, warned of once here.
void leave_out_lasting_objects(const std::string& name, tiled::TileMap& tilemap) {
  std::size_t colliders = 0;
  std::size_t zones = 0;
  std::erase_if(tilemap.objects, [&](const tiled::MapObject& object) {
    switch (tiled::object_role(object.type)) {
      case tiled::ObjectRole::Collider: ++colliders; return true;
      case tiled::ObjectRole::Zone: ++zones; return true;
      case tiled::ObjectRole::Other: return false;
    }
    return false;
  });
  if (colliders == 0 && zones == 0) return;
  VLOG_WARN(kLoaderLogTarget,
            "[STARTUP] Map group \"{}\": {} bare collider object(s) and {} zone object(s) left out: a placed "
            "group makes only entities, which go with its main entity (clients see no bare collider)",
            name, colliders, zones);
}

}  // namespace

Expected<GroupLoader> load_group_directory(const std::string& directory) {
  std::error_code ec;
  if (!fs::is_directory(directory, ec)) return fail("assertion failed: directory.is_dir()");
  fs::directory_iterator it(directory, ec);
  if (ec) return fail("Can't read directory: " + directory);
  GroupLoader loader;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail("Can't read directory: " + directory + ": " + ec.message());
    const fs::path& path = it->path();
    const std::string file = path.filename().string();
    // The extension is what follows the last dot, unless the name only starts with one.
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot == 0 || file.substr(dot + 1) != "tmx") continue;
    const std::string name = file.substr(0, dot);
    if (!valid_utf8(name)) continue;
    auto tilemap = tiled::load_tiled_map(path.string());
    if (!tilemap) return fail(tilemap.error());
    leave_out_lasting_objects(name, *tilemap);
    ObjectGroup group;
    for (std::size_t i = 0; i < tilemap->objects.size(); ++i) {
      if (tilemap->objects[i].name == "main") {
        group.main_index = i;
        break;
      }
    }
    if (!group.main_index) continue;
    group.tilemap = std::move(*tilemap);
    loader.groups.insert_or_assign(name, std::move(group));
  }
  if (ec) return fail("Can't read directory: " + directory + ": " + ec.message());
  return loader;
}

std::optional<ObjectGroup> find_object_group(const GroupLoader& loader, std::string_view name) {
  auto it = loader.groups.find(std::string(name));
  if (it == loader.groups.end()) return std::nullopt;
  return it->second;
}

std::optional<tiled::GeoRect> group_bounds(const ObjectGroup& group) {
  std::optional<tiled::GeoRect> bounds;
  for (const tiled::MapObject& o : group.tilemap.objects) {
    tiled::GeoRect box = tiled::object_box(o);
    if (o.shape.kind == tiled::ShapeKind::Point) {
      box = {{box.min.x - 0.5f, box.min.y - 0.5f}, {box.max.x + 0.5f, box.max.y + 0.5f}};
    }
    if (!bounds) {
      bounds = box;
      continue;
    }
    bounds->min = {std::min(bounds->min.x, box.min.x), std::min(bounds->min.y, box.min.y)};
    bounds->max = {std::max(bounds->max.x, box.max.x), std::max(bounds->max.y, box.max.y)};
  }
  return bounds;
}

}  // namespace velmoran

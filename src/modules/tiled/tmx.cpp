// TMX and TSX parsing on pugixml.
#include "modules/tiled/tmx.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace velmoran::tiled {
namespace {

namespace fs = std::filesystem;

// Larger layers are refused before any buffer is sized from the file's numbers.
constexpr std::uint64_t kMaxLayerCells = 1u << 24;

// An object template (.tx): its object, and the tileset its gid counts in.
struct Template {
  // As parse_plain_object read it: a tile in it still has its gid in the template's own numbering,
  // which parse_object translates to the map's.
  MapObject object;
  std::string tileset_path;  // resolved path of the template's tileset, empty when none
  // First gid the template file gives its tileset; subtracting it from a template gid gives the
  // local id.
  std::uint32_t tileset_first_gid = 0;
};

// Group layers nest; deeper nesting than this is refused rather than recursed into.
constexpr int kMaxGroupDepth = 64;

// State shared by the parse functions during one read_document call. The tileset paths must be
// complete before the layers are parsed, since objects made from templates look their tileset up
// there. Both caches are std::map, whose entries don't move when others are added, so
// read_template can hand out pointers into its cache.
struct Reader {
  // Directory that the map's tileset and template sources are resolved against.
  std::string base_dir;
  bool infinite_map = false;
  // Number of group layers open around the node being parsed.
  int group_depth = 0;
  std::map<std::string, Tileset> tileset_cache;  // external tilesets by resolved path
  std::map<std::string, Template> template_cache;  // object templates by resolved path
  std::vector<std::pair<std::string, std::uint32_t>> map_tileset_paths;  // resolved source → first gid
};

// Works on the text alone: "maps/../tiles/a.tsx" becomes "tiles/a.tsx" without touching the disk.
// Cache keys and the tileset match in parse_object compare these strings, so every path must come
// through here. An absolute path replaces base_dir.
std::string resolve_path(const std::string& base_dir, const std::string& relative) {
  return (fs::path(base_dir) / relative).lexically_normal().string();
}

Expected<PropertyKind> property_kind(std::string_view type) {
  // A property without a type attribute arrives as an empty text and counts as a string.
  if (type.empty() || type == "string") return PropertyKind::String;
  if (type == "int") return PropertyKind::Int;
  if (type == "float") return PropertyKind::Float;
  if (type == "bool") return PropertyKind::Bool;
  if (type == "color") return PropertyKind::Color;
  if (type == "file") return PropertyKind::File;
  if (type == "object") return PropertyKind::Object;
  if (type == "class") return PropertyKind::Class;
  return fail("unknown property type '" + std::string(type) + "'");
}

// Typed values must read as their type, so later steps can rely on them.
Expected<bool> check_property_value(const Property& prop) {
  const std::string& v = prop.value;
  const char* begin = v.data();
  const char* end = v.data() + v.size();
  switch (prop.kind) {
    case PropertyKind::Int: {
      std::int32_t i = 0;
      auto [ptr, ec] = std::from_chars(begin, end, i);
      // from_chars stops at the first character it can't use, so comparing ptr with end refuses
      // trailing text such as "12px". A value beyond 32 bits, such as 3000000000, fails through
      // ec.
      if (v.empty() || ec != std::errc() || ptr != end) break;
      return true;
    }
    case PropertyKind::Float: {
      float f = 0.0f;
      auto [ptr, ec] = std::from_chars(begin, end, f);
      if (v.empty() || ec != std::errc() || ptr != end) break;
      return true;
    }
    case PropertyKind::Bool:
      if (v == "true" || v == "false") return true;
      break;
    default:
      // String, colour, file, object and class values are taken as they are.
      return true;
  }
  return fail(fmt::format("property '{}' has an invalid value '{}'", prop.name, v));
}

// Reads the properties directly under owner in file order, keeping duplicates. The first bad
// property fails the whole list, and with it the load.
Expected<std::vector<Property>> parse_properties(const pugi::xml_node& owner) {
  std::vector<Property> out;
  for (pugi::xml_node props : owner.children("properties")) {
    for (pugi::xml_node p : props.children("property")) {
      Property prop;
      prop.name = p.attribute("name").as_string();
      auto kind = property_kind(p.attribute("type").as_string());
      if (!kind) return fail(kind.error());
      prop.kind = *kind;
      if (prop.kind == PropertyKind::Class) {
        // The members of a class value sit in a properties element inside the property itself, so
        // the same function reads them with p as the owner. The property's own value stays empty.
        auto members = parse_properties(p);
        if (!members) return fail(members.error());
        prop.members = std::move(*members);
      } else if (pugi::xml_attribute v = p.attribute("value")) {
        prop.value = v.as_string();
      } else {
        // Multi-line string values are stored as the element's text.
        prop.value = p.text().as_string();
      }
      auto checked = check_property_value(prop);
      if (!checked) return fail(checked.error());
      out.push_back(std::move(prop));
    }
  }
  return out;
}

// Reads "x,y" pairs separated by white space: "0,0 10,-5" gives two points. An empty text gives an
// empty list and no error.
Expected<std::vector<Point>> parse_points(std::string_view text) {
  std::vector<Point> points;
  // strtof needs a terminating zero, which a string_view doesn't promise.
  std::string s(text);
  const char* p = s.c_str();
  while (*p != '\0') {
    while (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r') ++p;
    if (*p == '\0') break;
    char* end = nullptr;
    errno = 0;
    const float x = std::strtof(p, &end);
    // The comma must follow x directly, so "10 ,5" is refused. strtof also accepts "nan" and
    // "inf"; such points pass here and are left to build_tile_map to refuse.
    if (end == p || *end != ',') return fail("invalid point list '" + s + "'");
    p = end + 1;
    const float y = std::strtof(p, &end);
    if (end == p) return fail("invalid point list '" + s + "'");
    p = end;
    points.push_back({x, y});
  }
  return points;
}

// Serves embedded and external tilesets alike; first_gid and source are left for read_tileset to
// fill in. Absent numbers read as 0.
Expected<Tileset> parse_tileset_body(const pugi::xml_node& node) {
  Tileset ts;
  ts.name = node.attribute("name").as_string();
  ts.tile_width = node.attribute("tilewidth").as_uint();
  ts.tile_height = node.attribute("tileheight").as_uint();
  ts.tile_count = node.attribute("tilecount").as_uint();
  ts.columns = node.attribute("columns").as_uint();
  ts.image = node.child("image").attribute("source").as_string();
  auto props = parse_properties(node);
  if (!props) return fail(props.error());
  ts.properties = std::move(*props);
  for (pugi::xml_node t : node.children("tile")) {
    TilesetTile tile;
    tile.id = t.attribute("id").as_uint();
    // The type is looked for under "class" first and under "type" only when there is no such
    // attribute.
    tile.type = t.attribute("class") ? t.attribute("class").as_string() : t.attribute("type").as_string();
    auto tprops = parse_properties(t);
    if (!tprops) return fail(tprops.error());
    tile.properties = std::move(*tprops);
    ts.tiles.push_back(std::move(tile));
  }
  // find_tile searches by halves and needs the tiles in id order. The stable sort keeps file order
  // among equal ids, so the first one listed is the one found.
  std::stable_sort(ts.tiles.begin(), ts.tiles.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return ts;
}

Expected<Tileset> read_tileset(Reader& reader, const pugi::xml_node& node) {
  if (!node.attribute("firstgid")) return fail("tileset without firstgid");
  const std::uint32_t first_gid = node.attribute("firstgid").as_uint();
  // Gid 0 marks an empty cell, so no tileset can begin there.
  if (first_gid == 0) return fail("tileset with firstgid 0");
  std::string source = node.attribute("source").as_string();
  Tileset ts;
  if (source.empty()) {
    auto body = parse_tileset_body(node);
    if (!body) return fail(body.error());
    ts = std::move(*body);
  } else {
    const std::string path = resolve_path(reader.base_dir, source);
    // A tileset file is read and parsed once per map, even when several tileset elements name it.
    auto cached = reader.tileset_cache.find(path);
    if (cached == reader.tileset_cache.end()) {
      pugi::xml_document doc;
      pugi::xml_parse_result parsed = doc.load_file(path.c_str());
      if (!parsed) return fail(fmt::format("can't read tileset file {}: {}", path, parsed.description()));
      pugi::xml_node root = doc.child("tileset");
      if (!root) return fail(fmt::format("tileset file {} has no tileset element", path));
      auto body = parse_tileset_body(root);
      if (!body) return fail(fmt::format("tileset file {}: {}", path, body.error()));
      cached = reader.tileset_cache.emplace(path, std::move(*body)).first;
    }
    // A copy, because the cached tileset is shared while the first gid set below belongs to this
    // one use of it.
    ts = cached->second;
  }
  ts.first_gid = first_gid;
  // Kept as written in the map, not resolved; read_document takes an empty source as the mark of
  // an embedded tileset.
  ts.source = source;
  return ts;
}

// Reads what the node itself says and ignores any template. Absent attributes get defaults, so a
// caller that must tell "absent" from "zero" has to ask the node, as parse_object does.
Expected<MapObject> parse_plain_object(const pugi::xml_node& node) {
  MapObject o;
  o.id = node.attribute("id").as_uint();
  o.name = node.attribute("name").as_string();
  o.type = node.attribute("class") ? node.attribute("class").as_string() : node.attribute("type").as_string();
  o.x = node.attribute("x").as_float();
  o.y = node.attribute("y").as_float();
  o.width = node.attribute("width").as_float();
  o.height = node.attribute("height").as_float();
  o.rotation = node.attribute("rotation").as_float();
  // Objects are visible unless the file says 0.
  o.visible = node.attribute("visible").as_int(1) != 0;
  // An object without a shape element is a rectangle; an ellipse keeps the size set here too.
  o.shape.kind = ShapeKind::Rectangle;
  o.shape.width = o.width;
  o.shape.height = o.height;
  if (node.child("ellipse")) {
    o.shape.kind = ShapeKind::Ellipse;
  } else if (node.child("point")) {
    o.shape.kind = ShapeKind::Point;
    // A point carries the object's absolute position, while polygon and polyline points are
    // offsets from it.
    o.shape.point = {o.x, o.y};
  } else if (pugi::xml_node poly = node.child("polygon")) {
    o.shape.kind = ShapeKind::Polygon;
    auto pts = parse_points(poly.attribute("points").as_string());
    if (!pts) return fail(fmt::format("object {}: {}", o.id, pts.error()));
    o.shape.points = std::move(*pts);
  } else if (pugi::xml_node line = node.child("polyline")) {
    o.shape.kind = ShapeKind::Polyline;
    auto pts = parse_points(line.attribute("points").as_string());
    if (!pts) return fail(fmt::format("object {}: {}", o.id, pts.error()));
    o.shape.points = std::move(*pts);
  }
  if (node.attribute("gid")) {
    // Resolved against the tilesets once the whole map is read.
    TileRef ref;
    // Still the raw number with its flip bits; resolve_tiles needs them to set the flip fields.
    ref.gid = node.attribute("gid").as_uint();
    o.tile = ref;
  }
  auto props = parse_properties(node);
  if (!props) return fail(fmt::format("object {}: {}", o.id, props.error()));
  o.properties = std::move(*props);
  return o;
}

// Returns the cached template, reading the file on first use. The pointer stays valid as long as
// the reader, because nothing is removed from the cache.
Expected<const Template*> read_template(Reader& reader, const std::string& source) {
  const std::string path = resolve_path(reader.base_dir, source);
  auto cached = reader.template_cache.find(path);
  if (cached != reader.template_cache.end()) return &cached->second;
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_file(path.c_str());
  if (!parsed) return fail(fmt::format("can't read template file {}: {}", path, parsed.description()));
  pugi::xml_node root = doc.child("template");
  pugi::xml_node object = root.child("object");
  // pugixml answers a lookup on a null node with another null node, so a file without a template
  // element ends here as well.
  if (!object) return fail(fmt::format("template file {} has no object", path));
  auto parsed_object = parse_plain_object(object);
  if (!parsed_object) return fail(fmt::format("template file {}: {}", path, parsed_object.error()));
  Template t;
  t.object = std::move(*parsed_object);
  if (pugi::xml_node ts = root.child("tileset")) {
    const std::string tileset_source = ts.attribute("source").as_string();
    // Template gids are translated by finding the same tileset path in the map, and an embedded
    // tileset has no path to compare.
    if (tileset_source.empty()) return fail(fmt::format("template file {} has an embedded tileset", path));
    // Relative to the template file's own directory, which may differ from the map's.
    t.tileset_path = resolve_path(fs::path(path).parent_path().string(), tileset_source);
    t.tileset_first_gid = ts.attribute("firstgid").as_uint();
  }
  return &reader.template_cache.emplace(path, std::move(t)).first->second;
}

// An object that names a template takes the template's object and overrides
// what it sets itself: attributes, shape, and properties by name.
Expected<MapObject> parse_object(Reader& reader, const pugi::xml_node& node) {
  auto own = parse_plain_object(node);
  if (!own) return own;
  const pugi::xml_attribute template_source = node.attribute("template");
  if (!template_source) return own;
  auto tmpl = read_template(reader, template_source.as_string());
  if (!tmpl) return fail(fmt::format("object {}: {}", own->id, tmpl.error()));
  const Template& t = **tmpl;
  // A copy, so that the overrides below don't reach the cached template and the next object made
  // from it.
  MapObject o = t.object;
  o.id = own->id;
  // These tests ask whether the attribute is there, not what it holds: rotation="0" straightens a
  // rotated template, and an empty name replaces the template's name.
  if (node.attribute("name")) o.name = own->name;
  if (node.attribute("class") || node.attribute("type")) o.type = own->type;
  if (node.attribute("x")) o.x = own->x;
  if (node.attribute("y")) o.y = own->y;
  if (node.attribute("width")) o.width = own->width;
  if (node.attribute("height")) o.height = own->height;
  if (node.attribute("rotation")) o.rotation = own->rotation;
  if (node.attribute("visible")) o.visible = own->visible;
  const bool own_shape = node.child("ellipse") || node.child("point") || node.child("polygon") || node.child("polyline");
  if (own_shape) o.shape = own->shape;
  // The shape has its own copy of the size and must follow the overrides. A 64 × 32 template
  // rectangle placed with width="128" would otherwise keep a shape 64 wide.
  if (o.shape.kind == ShapeKind::Rectangle || o.shape.kind == ShapeKind::Ellipse) {
    o.shape.width = o.width;
    o.shape.height = o.height;
  }
  // The template's point holds the template's own position, so it is set again from the final x
  // and y.
  if (o.shape.kind == ShapeKind::Point) o.shape.point = {o.x, o.y};
  if (node.attribute("gid")) {
    // A gid on the object itself already counts in the map's numbering and needs no translation.
    o.tile = own->tile;
  } else if (o.tile) {
    // The template's gid counts in the template's tileset; the map holds the
    // same tileset under a first gid of its own.
    const std::uint32_t raw = o.tile->gid;
    // The flip flags share the number with the gid, so they are set aside for the arithmetic and
    // put back after it.
    const std::uint32_t flags = raw & kGidFlagMask;
    const std::uint32_t gid = raw & ~kGidFlagMask;
    auto in_map = std::find_if(reader.map_tileset_paths.begin(), reader.map_tileset_paths.end(),
                               [&](const auto& entry) { return entry.first == t.tileset_path; });
    // Without a matching path there is no first gid to count from, and a gid below the template's
    // first gid would wrap round in the unsigned subtraction.
    if (t.tileset_path.empty() || in_map == reader.map_tileset_paths.end() || gid < t.tileset_first_gid) {
      return fail(fmt::format("object {}: the tileset of its template is not part of the map", o.id));
    }
    // With a template first gid of 1, gid 5 and the tileset at 101 in the map, this gives 101 + (5
    // − 1) = 105.
    o.tile->gid = (in_map->second + (gid - t.tileset_first_gid)) | flags;
  }
  // An override replaces the whole property, type included, at the template's place in the list;
  // names the template doesn't have go to the end.
  for (Property& p : own->properties) {
    auto same = std::find_if(o.properties.begin(), o.properties.end(),
                             [&](const Property& q) { return q.name == p.name; });
    if (same != o.properties.end()) {
      *same = std::move(p);
    } else {
      o.properties.push_back(std::move(p));
    }
  }
  return o;
}

// The number of tile elements must match the layer exactly, since a cell's position follows from
// its index alone. An element without a gid reads as 0, an empty cell.
Expected<std::vector<std::uint32_t>> read_xml_tiles(const pugi::xml_node& data, std::size_t cells) {
  std::vector<std::uint32_t> gids;
  gids.reserve(cells);
  for (pugi::xml_node t : data.children("tile")) {
    // Tested before the push, so the list never outgrows the space reserved for it.
    if (gids.size() == cells) return fail("xml layer data has more tiles than the layer");
    gids.push_back(t.attribute("gid").as_uint());
  }
  if (gids.size() != cells) {
    return fail(fmt::format("xml layer data has {} tiles, expected {}", gids.size(), cells));
  }
  return gids;
}

// Declared ahead because parse_layer and parse_layers call each other for groups.
Expected<Layer> parse_layer(Reader& reader, const pugi::xml_node& node);

// Keeps the layers in file order, which later decides the order of the tiles in a cell and of the
// collected objects. Other elements, such as tilesets and properties, are passed over.
Expected<std::vector<Layer>> parse_layers(Reader& reader, const pugi::xml_node& parent) {
  std::vector<Layer> layers;
  for (pugi::xml_node child : parent.children()) {
    const std::string_view tag = child.name();
    if (tag != "layer" && tag != "objectgroup" && tag != "imagelayer" && tag != "group") continue;
    auto layer = parse_layer(reader, child);
    if (!layer) return fail(layer.error());
    layers.push_back(std::move(*layer));
  }
  return layers;
}

Expected<Layer> parse_layer(Reader& reader, const pugi::xml_node& node) {
  Layer layer;
  layer.id = node.attribute("id").as_uint();
  layer.name = node.attribute("name").as_string();
  auto props = parse_properties(node);
  if (!props) return fail(props.error());
  layer.properties = std::move(*props);
  const std::string_view tag = node.name();
  if (tag == "objectgroup") {
    layer.kind = LayerKind::Object;
    for (pugi::xml_node o : node.children("object")) {
      auto object = parse_object(reader, o);
      if (!object) return fail(object.error());
      layer.objects.push_back(std::move(*object));
    }
    return layer;
  }
  if (tag == "imagelayer") {
    layer.kind = LayerKind::Image;
    return layer;
  }
  if (tag == "group") {
    layer.kind = LayerKind::Group;
    // Counted up on the way in and down on the way out, so groups side by side don't add up. The
    // error return leaves the count raised, but it also ends the whole read.
    if (++reader.group_depth > kMaxGroupDepth) return fail("group layers are nested too deeply");
    auto children = parse_layers(reader, node);
    --reader.group_depth;
    if (!children) return fail(children.error());
    layer.children = std::move(*children);
    return layer;
  }
  layer.width = node.attribute("width").as_uint();
  layer.height = node.attribute("height").as_uint();
  pugi::xml_node data = node.child("data");
  if (reader.infinite_map || data.child("chunk")) {
    // Chunked layers of infinite maps carry no fixed grid; they are kept as
    // such and not decoded.
    layer.kind = LayerKind::InfiniteTile;
    return layer;
  }
  layer.kind = LayerKind::Tile;
  // Multiplied in 64 bits: 65536 × 65536 would wrap to 0 in 32 bits and slip under the limit. The
  // test has to come before the tile readers, which get this count.
  const std::uint64_t cells = std::uint64_t{layer.width} * layer.height;
  if (cells > kMaxLayerCells) return fail(fmt::format("tile layer '{}' is too large", layer.name));
  if (!data) return fail(fmt::format("tile layer '{}' has no data", layer.name));
  const std::string_view encoding = data.attribute("encoding").as_string();
  const std::string_view compression = data.attribute("compression").as_string();
  // Without an encoding the cells are tile elements, and a compression is refused; otherwise the
  // element's text goes to decode_layer_data with the expected cell count.
  Expected<std::vector<std::uint32_t>> gids =
      encoding.empty() ? (compression.empty() ? read_xml_tiles(data, cells)
                                              : Expected<std::vector<std::uint32_t>>(
                                                    fail("compressed xml layer data is not supported")))
                       : decode_layer_data(encoding, compression, data.text().get(), cells);
  if (!gids) return fail(fmt::format("tile layer '{}': {}", layer.name, gids.error()));
  layer.gids = std::move(*gids);
  return layer;
}

// Every gid of the map must belong to a tileset; tile objects learn theirs.
Expected<bool> resolve_tiles(TiledMap& map, std::vector<Layer>& layers) {
  for (Layer& layer : layers) {
    for (std::uint32_t raw : layer.gids) {
      // A raw number with nothing but flip bits is an empty cell. resolve_gid returns nothing for
      // it too, so it has to be ruled out first or it would be reported as an error. The layer's
      // gids are only checked and stay raw.
      if ((raw & ~kGidFlagMask) != 0 && !map.resolve_gid(raw)) {
        return fail(fmt::format("tile layer '{}' uses gid {} that belongs to no tileset", layer.name,
                                raw & ~kGidFlagMask));
      }
    }
    for (MapObject& o : layer.objects) {
      if (!o.tile) continue;
      auto ref = map.resolve_gid(o.tile->gid);
      if (!ref) {
        return fail(fmt::format("tile object {} uses gid {} that belongs to no tileset", o.id,
                                o.tile->gid & ~kGidFlagMask));
      }
      // The new reference has the flip bits moved into its flip fields and cleared from the gid. A
      // second pass over the same object would find no bits and lose the flips, so this runs once
      // per map.
      o.tile = *ref;
    }
    // Goes down into group layers; their depth was already limited while parsing.
    auto inner = resolve_tiles(map, layer.children);
    if (!inner) return inner;
  }
  return true;
}

// The order of steps matters: tilesets come before layers, because template objects look up
// tileset paths, and gids are resolved last, when the tilesets are sorted and all layers are
// there.
Expected<TiledMap> read_document(const pugi::xml_document& doc, const std::string& base_dir) {
  pugi::xml_node root = doc.child("map");
  if (!root) return fail("no map element");
  // A map that names no orientation counts as orthogonal.
  const std::string_view orientation = root.attribute("orientation").as_string("orthogonal");
  if (orientation != "orthogonal") return fail("unsupported map orientation '" + std::string(orientation) + "'");
  TiledMap map;
  // Checked by presence because as_uint would turn an absent attribute into a silent 0.
  for (const char* attr : {"width", "height", "tilewidth", "tileheight"}) {
    if (!root.attribute(attr)) return fail(fmt::format("map without {}", attr));
  }
  map.width = root.attribute("width").as_uint();
  map.height = root.attribute("height").as_uint();
  map.tile_width = root.attribute("tilewidth").as_uint();
  map.tile_height = root.attribute("tileheight").as_uint();
  map.infinite = root.attribute("infinite").as_int(0) != 0;
  auto props = parse_properties(root);
  if (!props) return fail(props.error());
  map.properties = std::move(*props);

  Reader reader;
  reader.base_dir = base_dir;
  reader.infinite_map = map.infinite;
  for (pugi::xml_node ts : root.children("tileset")) {
    auto tileset = read_tileset(reader, ts);
    if (!tileset) return fail(tileset.error());
    // Embedded tilesets have no file that a template could share, so only external ones are
    // listed.
    if (!tileset->source.empty()) {
      reader.map_tileset_paths.emplace_back(resolve_path(base_dir, tileset->source), tileset->first_gid);
    }
    map.tilesets.push_back(std::move(*tileset));
  }
  // resolve_gid walks the tilesets from the end and takes the first that fits, which is right only
  // in ascending order of first gid. Sorting after this point would also break the tileset indices
  // stored in tile references.
  std::stable_sort(map.tilesets.begin(), map.tilesets.end(),
                   [](const Tileset& a, const Tileset& b) { return a.first_gid < b.first_gid; });

  auto layers = parse_layers(reader, root);
  if (!layers) return fail(layers.error());
  map.layers = std::move(*layers);
  auto resolved = resolve_tiles(map, map.layers);
  if (!resolved) return fail(resolved.error());
  return map;
}

}  // namespace

// Returns null for a tile the tileset has no entry for. The pointer leads into tiles and holds
// only until that vector changes.
const TilesetTile* Tileset::find_tile(std::uint32_t local_id) const {
  auto it = std::lower_bound(tiles.begin(), tiles.end(), local_id,
                             [](const TilesetTile& t, std::uint32_t id) { return t.id < id; });
  return (it != tiles.end() && it->id == local_id) ? &*it : nullptr;
}

std::optional<TileRef> TiledMap::resolve_gid(std::uint32_t raw_gid) const {
  const std::uint32_t gid = raw_gid & ~kGidFlagMask;
  if (gid == 0) return std::nullopt;
  // The owning tileset is the one with the largest first gid not above gid.
  for (std::size_t i = tilesets.size(); i-- > 0;) {
    // With first gids 1 and 101, gid 105 stops at the second tileset with local id 4, and gid 100
    // goes on to the first with local id 99.
    if (tilesets[i].first_gid <= gid) {
      TileRef ref;
      ref.tileset_index = i;
      ref.gid = gid;
      ref.local_id = gid - tilesets[i].first_gid;
      ref.flip_h = (raw_gid & kFlipHorizontal) != 0;
      ref.flip_v = (raw_gid & kFlipVertical) != 0;
      ref.flip_d = (raw_gid & kFlipDiagonal) != 0;
      return ref;
    }
  }
  // Reached when the gid lies below every first gid, or when the map has no tilesets.
  return std::nullopt;
}

// Here y counts down from the top row as in the file, unlike the rows of CellCoord. Nothing is
// returned outside the layer, for an empty cell or for a layer of another kind.
std::optional<TileRef> TiledMap::tile_at(const Layer& layer, std::uint32_t x, std::uint32_t y) const {
  if (layer.kind != LayerKind::Tile || x >= layer.width || y >= layer.height) return std::nullopt;
  const std::size_t index = std::size_t{y} * layer.width + x;
  if (index >= layer.gids.size()) return std::nullopt;
  return resolve_gid(layer.gids[index]);
}

std::string debug_text(const MapObject& o) {
  // Indexed by the numeric value of ShapeKind, so the names must stay in the order of its
  // enumerators.
  static const char* kShapes[] = {"Rectangle", "Ellipse", "Point", "Polygon", "Polyline"};
  return fmt::format("Object {{ id: {}, name: \"{}\", type: \"{}\", x: {}, y: {}, width: {}, height: {}, "
                     "rotation: {}, shape: {}, tile: {} }}",
                     o.id, o.name, o.type, o.x, o.y, o.width, o.height, o.rotation,
                     kShapes[static_cast<int>(o.shape.kind)], o.tile ? "yes" : "no");
}

Expected<TiledMap> read_tmx_file(const std::string& path) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_file(path.c_str());
  if (!parsed) {
    std::error_code ec;
    // Asked only after loading has failed, to tell an absent file from bad XML. The overload with
    // an error code doesn't throw when the path can't be examined.
    if (!fs::exists(path, ec)) return fail("No such file or directory");
    return fail(fmt::format("invalid XML at offset {}: {}", parsed.offset, parsed.description()));
  }
  // Tilesets and templates are looked up relative to the directory of the map file.
  return read_document(doc, fs::path(path).parent_path().string());
}

// The same for a map held in memory; base_dir takes the place of the map file's directory for
// external tilesets and templates, which are still read from disk.
Expected<TiledMap> read_tmx_text(std::string_view text, const std::string& base_dir) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed) return fail(fmt::format("invalid XML at offset {}: {}", parsed.offset, parsed.description()));
  return read_document(doc, base_dir);
}

}  // namespace velmoran::tiled

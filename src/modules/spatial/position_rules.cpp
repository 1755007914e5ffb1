/*
 * Finds a spot that meets a list of rules by drawing candidates and testing them until one passes
 * or the attempts run out. An Around rule steers where candidates come from, while clearance, zone
 * and biome rules accept or reject them. All tests read the world through a PlacementView, whose
 * null pointers stand for absent resources and have a fixed answer in each test.
 */
#include "modules/spatial/position_rules.h"

#include <algorithm>

#include "core/ecs/world.h"

namespace velmoran::modules::spatial {
namespace {

const physics::QueryFilter kAllGroupsFilter{physics::kQueryAllGroups, true};

// The top 24 bits scaled into [0, 1).
float unit_fraction(std::uint32_t v) { return static_cast<float>(v >> 8) * (1.0f / 16777216.0f); }

bool strictly_inside(const tiled::WorldBorders& b, Vec2 p) {
  return b.min_x < p.x && p.x < b.max_x && b.min_y < p.y && p.y < b.max_y;
}

// The square of half side `distance` must lie strictly inside the borders, even when there is no
// physics world to ask. After that, a collider blocks unless its owner is excepted or tolerated.
bool clear_of_colliders(const PlacementView& view, Vec2 spot, const Clearance& rule) {
  const float d = rule.distance;
  if (!(view.borders.min_x < spot.x - d && spot.x + d < view.borders.max_x && view.borders.min_y < spot.y - d &&
        spot.y + d < view.borders.max_y)) {
    return false;
  }
  if (view.physics == nullptr) return true;
  // Kept per thread so that a search of many attempts does not allocate per attempt.
  thread_local std::vector<physics::ColliderHandle> found;
  found.clear();
  view.physics->query_aabb({{spot.x - d, spot.y - d}, {spot.x + d, spot.y + d}}, kAllGroupsFilter, found);
  return std::none_of(found.begin(), found.end(), [&](physics::ColliderHandle h) {
    const auto info = view.physics->collider(h);
    if (!info) return false;
    // Without an owner map no collider has a known owner, so each one found blocks and the
    // exceptions have no effect.
    const physics::BodyOwner* owner = view.owners != nullptr ? view.owners->find(info->body) : nullptr;
    if (owner == nullptr) return true;
    const auto& excepted = rule.excepted_entities;
    if (std::find(excepted.begin(), excepted.end(), owner->entity) != excepted.end()) return false;
    return !(rule.tolerated && rule.tolerated(owner->entity));
  });
}

bool holds(const PlacementRule& rule, const PlacementView& view, Vec2 spot) {
  if (const auto* clearance = std::get_if<Clearance>(&rule)) return clear_of_colliders(view, spot, *clearance);
  if (const auto* zone = std::get_if<ZoneType>(&rule)) return zone_type_at(view, spot) == zone->value;
  if (const auto* biome = std::get_if<Biome>(&rule)) return biome_at(view, spot) == biome->value;
  return true;  // Around only chooses the candidates
}

}  // namespace

// The view borrows pointers into the world, so it must not outlive the resources it points to.
// Only the borders are copied.
PlacementView placement_view(const ecs::World& world) {
  PlacementView view;
  if (const auto* borders = world.try_fetch<tiled::WorldBorders>()) view.borders = *borders;
  view.physics = world.try_fetch<physics::PhysicsWorld>();
  view.owners = world.try_fetch<physics::BodyOwnerMap>();
  view.zones = world.try_fetch<tiled::ZoneManager>();
  view.tilemap = world.try_fetch<tiled::TileMap>();
  return view;
}

tiled::ZoneType zone_type_at(const PlacementView& view, Vec2 spot) {
  if (view.zones == nullptr) return tiled::ZoneType::Normal;
  tiled::GeoPoint centre{spot.x, spot.y};
  // The zone is looked up at the centre of the tile under the spot, which gives all spots of a
  // tile the same zone. With tiles 2 wide, column 3 has its centre at x = 7. Without a map or with
  // a tile size of 0 the spot itself is used.
  if (view.tilemap != nullptr && view.tilemap->tiled_map.tile_width > 0 && view.tilemap->tiled_map.tile_height > 0) {
    const float tw = float(view.tilemap->tiled_map.tile_width) * tiled::kPixelToWorld;
    const float th = float(view.tilemap->tiled_map.tile_height) * tiled::kPixelToWorld;
    const tiled::CellCoord cell = view.tilemap->cell_at(spot.x, spot.y);
    centre = {(float(cell.column) + 0.5f) * tw, (float(cell.row) + 0.5f) * th};
  }
  // The zone store keeps zones per type, not in one registration order, so
  // overlapping zones are settled by the type number.
  for (auto type : {tiled::ZoneType::Normal, tiled::ZoneType::Cold, tiled::ZoneType::DiamondSpawnerZone,
                    tiled::ZoneType::Forest, tiled::ZoneType::Hot, tiled::ZoneType::Radiation}) {
    if (view.zones->in_zone(type, centre)) return type;
  }
  return tiled::ZoneType::Normal;
}

tiled::Biom biome_at(const PlacementView& view, Vec2 spot) {
  if (view.tilemap == nullptr) return tiled::Biom::Summer;
  const tiled::TileProperties* tile = view.tilemap->tile_properties_at(spot.x, spot.y);
  return tile != nullptr ? static_cast<tiled::Biom>(tile->biom) : tiled::Biom::Summer;
}

std::optional<Vec2> find_position_by_rules(std::span<const PlacementRule> rules, int attempts,
                                           const PlacementView& view, const RandomSource& random) {
  const Around* around = nullptr;
  // Only the first Around counts. Later ones neither move the candidates nor reject them, since
  // `holds` accepts that rule for any spot. Without one, `around` ends up null and the whole world
  // is searched.
  for (const PlacementRule& rule : rules) {
    if ((around = std::get_if<Around>(&rule))) break;
  }
  const tiled::WorldBorders& b = view.borders;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    Vec2 candidate;
    // The exact point takes up the first attempt and draws no random numbers; with a single
    // attempt it is the only spot tried.
    if (around != nullptr && around->exact_first && attempt == 0) {
      candidate = around->point;
    } else if (around != nullptr) {
      const float ux = unit_fraction(random());
      const float uy = unit_fraction(random());
      // The offset runs from -distance up to +distance on each axis, so candidates fill a square,
      // not a circle: 0.75 with a distance of 10 gives +5.
      candidate = {around->point.x + (ux - 0.5f) * 2.0f * around->distance,
                   around->point.y + (uy - 0.5f) * 2.0f * around->distance};
    } else {
      const float ux = unit_fraction(random());
      const float uy = unit_fraction(random());
      candidate = {b.min_x + ux * (b.max_x - b.min_x), b.min_y + uy * (b.max_y - b.min_y)};
    }
    // Needed for both kinds of draw: a point around a spot near the edge can fall outside, and a
    // fraction of 0 lands exactly on the minimum border, which counts as outside.
    if (!strictly_inside(b, candidate)) continue;
    // Rules are tested in list order and the first failure ends the test, so cheap rules are best
    // placed first. An empty list accepts any spot inside the borders.
    if (std::all_of(rules.begin(), rules.end(), [&](const PlacementRule& r) { return holds(r, view, candidate); })) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::spatial

/*
 * Holds the rules that decide whether a build request may go ahead, and the state they share.
 * BuildView gathers resources and component storages once, with null for those the world lacks,
 * and carries the claims that earlier requests checked through it have made on items, limits and
 * ground. A rule looks at one request through the view and answers true to let it pass. The rules
 * for payment, limit and place this tick also record a claim when they pass a request that is not
 * a test, so running one twice for the same request would count it twice.
 */
#include "modules/building/systems/build_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "modules/crafting/inventory_items.h"
#include "modules/crafting/rule_helpers.h"
#include "modules/spatial/free_position.h"

namespace velmoran::modules::building {
namespace {

// The cut to 16 bits loses nothing for requests taken by BuildSystemNetworkInput, which drops a
// build_type above 65535.
entities::EntityType kind_of(const BuildRequest& request) {
  return static_cast<entities::EntityType>(static_cast<std::uint16_t>(request.build_type));
}

}  // namespace

BuildView::BuildView(ecs::World& world)
    : buildings(world.try_fetch<BuildingsConfiguration>()),
      events(world.try_fetch<gameevents::EventManager>()),
      game_mode(world.try_fetch<gamemode::GameModeResource>()),
      experience(ecs::try_read<experience::ExperienceComponent>(world)),
      inventories(ecs::try_read<inventory::InventoryComponent>(world)),
      transforms(ecs::try_read<TransformComponent>(world)),
      parents(ecs::try_read<hierarchy::ParentComponent>(world)),
      kinds(ecs::try_read<entities::EntityTypeComponent>(world)),
      scaffolds(ecs::try_read<ScaffoldComponent>(world)),
      physics(world.try_fetch<physics::PhysicsWorld>()),
      borders(world.try_fetch<tiled::WorldBorders>()),
      tilemap(world.try_fetch<tiled::TileMap>()),
      accounts(world) {
  const auto* zone_storage = ecs::try_read<BuildZoneComponent>(world);
  // Without either storage `zones` stays empty, and a building that requires a zone is refused
  // everywhere.
  if (zone_storage == nullptr || transforms == nullptr) return;
  ecs::join(world.entities(), *zone_storage, *transforms)
      .each([&](ecs::Entity, const BuildZoneComponent& zone, const TransformComponent& at) {
        // Position, radius and tag are copied, so the list shows the zones as they were when the
        // view was made.
        zones.push_back(BuildZoneSpot{at.position.get(), zone.radius, zone.tag});
      });
}

// Claims on items and kinds belong to one player, so they are dropped before the next player's
// requests. `taken` and `largest_taken` stay, because ground taken by one player is lost to the
// others too.
void BuildView::start(ecs::Entity, BuilderComponent& holder) {
  builder = &holder;
  reserved_items.clear();
  claimed_kinds.clear();
}

// Null means that there is no configuration or that the kind has no record in it. The rules that
// need a record answer false on null.
const BuildingRecord* BuildView::record(const BuildRequest& request) const {
  return buildings == nullptr ? nullptr : buildings->find(kind_of(request));
}

std::uint64_t BuildView::owned(ecs::Entity player, entities::EntityType kind) const {
  const auto* parent = parents == nullptr ? nullptr : parents->get(player);
  if (parent == nullptr) return 0;
  std::uint64_t count = 0;
  for (const ecs::Entity child : parent->children) {
    const auto* scaffold = scaffolds == nullptr ? nullptr : scaffolds->get(child);
    if (scaffold != nullptr) {
      if (scaffold->ty.get() == entities::entity_type_code(kind)) ++count;
      // A scaffold counts as the kind it will become, so unfinished buildings use up the limit
      // too. Its own entity kind is then skipped, so that no child is counted twice.
      continue;
    }
    const auto* type = kinds == nullptr ? nullptr : kinds->get(child);
    if (type != nullptr && type->kind == kind) ++count;
  }
  return count;
}

namespace build_rules {

bool position_in_reach(BuildView& view, ecs::Entity player, const BuildRequest& request) {
  const auto* at = view.transforms == nullptr ? nullptr : view.transforms->get(player);
  if (at == nullptr || view.builder == nullptr) return false;
  const Vec2 from = at->position.get();
  const double dx = static_cast<double>(request.x) - from.x;
  const double dy = static_cast<double>(request.y) - from.y;
  const double reach = view.builder->build_radius;
  // Comparing squares avoids a root, and the edge counts as in reach: with a radius of 5, an
  // offset of (3, 4) gives 25 <= 25 and passes. In double, even the square of the largest float
  // does not overflow.
  return dx * dx + dy * dy <= reach * reach;
}

bool offered(BuildView& view, ecs::Entity, const BuildRequest& request) {
  const BuildingRecord* record = view.record(request);
  return record != nullptr;
}

bool event_running(BuildView& view, ecs::Entity, const BuildRequest& request) {
  const BuildingRecord* record = view.record(request);
  return record != nullptr && crafting::event_allows(view.events, record->event);
}

bool unlocked(BuildView& view, ecs::Entity player, const BuildRequest& request) {
  const BuildingRecord* record = view.record(request);
  // The account is asked only if the record has the unlock flag, so other buildings need no
  // lookup.
  return record != nullptr &&
         (!record->unlock || view.accounts.has_unlocked(player, &backend::UserData::unlocked_buildings,
                                                         static_cast<std::int32_t>(request.build_type)));
}

bool level_reached(BuildView& view, ecs::Entity player, const BuildRequest& request) {
  const BuildingRecord* record = view.record(request);
  return record != nullptr && crafting::player_level(view.experience, player) >= record->level;
}

// The price of the player's earlier requests of the tick is set aside first,
// so that three requests in a tick cannot spend one stock three times. Each
// row runs on its own, so a request refused by a later row keeps its share set
// aside for the rest of the tick: a later request may then be refused although
// it could have been paid, but no stock is ever spent twice.
bool can_pay(BuildView& view, ecs::Entity player, const BuildRequest& request) {
  const BuildingRecord* record = view.record(request);
  const auto* inventory = view.inventories == nullptr ? nullptr : view.inventories->get(player);
  if (record == nullptr) return false;
  // Tested before the inventory, so a player without one can still build what costs nothing.
  if (record->price.empty()) return true;
  if (inventory == nullptr) return false;
  for (const crafting::ItemAmount& line : record->price) {
    const std::uint64_t reserved = view.reserved_items[line.item];
    const auto count = static_cast<std::uint64_t>(line.count);
    // Keeps the sum on the next line from wrapping round to a small number that any stock would
    // cover.
    if (count > std::numeric_limits<std::uint64_t>::max() - reserved) return false;
    // With 10 of an item in stock and a price of 4, two requests pass (needing 4, then 8) and a
    // third, needing 12, is refused.
    if (crafting::count_items(inventory->grid, line.item) < reserved + count) return false;
  }
  // Reserving waits until every line of the price has passed, so a request refused here sets
  // nothing aside. A test spends nothing and reserves nothing.
  if (!request.test_pass) {
    for (const crafting::ItemAmount& line : record->price) {
      view.reserved_items[line.item] += static_cast<std::uint64_t>(line.count);
    }
  }
  return true;
}

bool within_limit(BuildView& view, ecs::Entity player, const BuildRequest& request) {
  const BuildingRecord* record = view.record(request);
  if (record == nullptr || view.builder == nullptr) return false;
  if (!record->limit) return true;
  const auto code = static_cast<std::uint16_t>(request.build_type);
  const auto& recent = view.builder->placed_last_tick;
  // Adds what the player owns, what earlier requests of this tick claimed and what BuildSystem
  // queued in its last run. With a limit of 5, a sum of 3 + 1 + 1 is already 5 and the request is
  // refused.
  const std::uint64_t owned = view.owned(player, kind_of(request)) + view.claimed_kinds[code] +
                              static_cast<std::uint64_t>(std::count(recent.begin(), recent.end(), code));
  if (owned >= *record->limit) return false;
  if (!request.test_pass) ++view.claimed_kinds[code];
  return true;
}

bool account_if_required(BuildView& view, ecs::Entity player, const BuildRequest& request) {
  const BuildingRecord* record = view.record(request);
  return record != nullptr && (!record->require_auth || view.accounts.account(player) != nullptr);
}

bool place_free(BuildView& view, ecs::Entity, const BuildRequest& request) {
  const BuildingRecord* record = view.record(request);
  if (record == nullptr) return false;
  // With no physics world there is nothing to test against, and the place passes.
  if (view.physics == nullptr) return true;
  constexpr float kAnywhere = 1.0e9f;
  // An area is a corner with a width and a height, so the far border is turned into a size.
  // Without borders, a square of 2.0e9 units a side around the origin is used.
  const spatial::Area area =
      view.borders != nullptr
          ? spatial::Area{view.borders->min_x, view.borders->min_y, view.borders->max_x - view.borders->min_x,
                          view.borders->max_y - view.borders->min_y}
          : spatial::Area{-kAnywhere, -kAnywhere, 2 * kAnywhere, 2 * kAnywhere};
  return spatial::is_area_free(Vec2{request.x, request.y}, record->size, area, *view.physics);
}

// A world without a tile map allows building, but a map with no tile at the position refuses it.
bool tile_allows(BuildView& view, ecs::Entity, const BuildRequest& request) {
  if (view.tilemap == nullptr) return true;
  const tiled::TileProperties* tile = view.tilemap->tile_properties_at(request.x, request.y);
  return tile != nullptr && tile->allow_build;
}

// The buildings of this tick are made at the next maintenance, after every
// place test of the tick: two requests must not take the same place. The
// squares taken so far are kept by cell, so a tick of many requests looks at
// the neighbours of each only.
namespace {
// The cell size sets how many cells are searched, not the answer.
constexpr float kTakenCell = 2.56f;

std::int64_t taken_cell(float c) {
  // floor keeps the cells on both sides of 0 apart: -1.0 falls in cell -1 and 1.0 in cell 0. The
  // clamp comes before the cast because converting a float that the integer type cannot hold is
  // undefined.
  return static_cast<std::int64_t>(std::floor(std::clamp(c / kTakenCell, -1.0e9f, 1.0e9f)));
}

std::uint64_t taken_key(std::int64_t column, std::int64_t row) {
  // The column fills the upper 32 bits and the row the lower 32. Without the mask, the sign bits
  // of a negative row would change the column half; with it, (1, -1) gives 0x00000001ffffffff. The
  // clamp in taken_cell keeps both within 32 bits, so different cells have different keys.
  return (static_cast<std::uint64_t>(column) << 32) ^ static_cast<std::uint64_t>(row & 0xffffffff);
}
}  // namespace

bool place_free_this_tick(BuildView& view, ecs::Entity, const BuildRequest& request) {
  const BuildingRecord* record = view.record(request);
  if (record == nullptr) return false;
  // A square is filed only under the cell of its centre, so the search must reach as far as the
  // largest half side filed so far plus this one. With 0.64 for both, reach is 1.28, and x = 3.0
  // spans 1.72 to 4.28, which is cells 0 and 1.
  const float reach = record->size + view.largest_taken;
  for (std::int64_t column = taken_cell(request.x - reach); column <= taken_cell(request.x + reach); ++column) {
    for (std::int64_t row = taken_cell(request.y - reach); row <= taken_cell(request.y + reach); ++row) {
      const auto cell = view.taken.find(taken_key(column, row));
      if (cell == view.taken.end()) continue;
      for (const TakenSquare& other : cell->second) {
        const float apart = other.half + record->size;
        // Squares overlap only if they do so on both axes. The comparison is strict, so touching
        // is allowed: two half sides of 0.5 with centres 1.0 apart pass.
        if (std::abs(other.x - request.x) < apart && std::abs(other.y - request.y) < apart) return false;
      }
    }
  }
  if (!request.test_pass) {
    view.taken[taken_key(taken_cell(request.x), taken_cell(request.y))].push_back(
        TakenSquare{request.x, request.y, record->size});
    // Must grow along with `taken`, or a later search could miss a large square whose centre lies
    // further off.
    view.largest_taken = std::max(view.largest_taken, record->size);
  }
  return true;
}

bool inside_required_zone(BuildView& view, ecs::Entity, const BuildRequest& request) {
  const BuildingRecord* record = view.record(request);
  if (record == nullptr) return false;
  if (record->zones.empty()) return true;
  // One zone with a listed tag is enough. The distance is taken to the building's centre, so its
  // square may stick out over the zone's edge.
  return std::any_of(view.zones.begin(), view.zones.end(), [&](const BuildZoneSpot& zone) {
    if (std::find(record->zones.begin(), record->zones.end(), zone.tag) == record->zones.end()) return false;
    const double dx = static_cast<double>(request.x) - zone.position.x;
    const double dy = static_cast<double>(request.y) - zone.position.y;
    return dx * dx + dy * dy <= static_cast<double>(zone.radius) * zone.radius;
  });
}

// A trade server builds only private chests and wooden plates; every other
// mode lets every kind through.
bool game_mode_allows(BuildView& view, ecs::Entity, const BuildRequest& request) {
  // Without the resource the mode counts as Standard, which refuses nothing.
  const gamemode::GameMode mode = view.game_mode == nullptr ? gamemode::GameMode::Standard : view.game_mode->mode;
  if (mode != gamemode::GameMode::Trade) return true;
  const entities::EntityType kind = kind_of(request);
  return kind == entities::EntityType::PrivateChest || kind == entities::EntityType::WoodenPlate;
}

void note_suspect(BuildView& view, ecs::Entity, const BuildRequest& request) {
  if (kind_of(request) != entities::EntityType::Trap || view.builder == nullptr) return;
  // Stops at the largest value, since a wrap to 0 would wipe the player's count. The request's
  // test_pass plays no part.
  if (view.builder->suspect_build_requests < std::numeric_limits<std::uint32_t>::max()) {
    ++view.builder->suspect_build_requests;
  }
}

}  // namespace build_rules
}  // namespace velmoran::modules::building

#include "modules/minimap/systems/minimap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/candidates.h"
#include "core/gameworld/entity_relation.h"
#include "core/gameworld/system_registry.h"
#include "modules/hierarchy/relation_data.h"
#include "modules/teams/team_relations.h"
#include "utils/saturating.h"

namespace velmoran::modules::minimap {
namespace {

constexpr progression::Skill kHiddenOnMapSkill = 16;

// Hats that keep their wearer off the minimaps of strangers.
constexpr inventory::ItemType kHidingHats[] = {inventory::item::BushHat, inventory::item::ThiefHat,
                                               inventory::item::CowHat, inventory::item::DisguiseHat,
                                               inventory::item::ChristmasHat};

std::optional<inventory::ItemType> hat_of(const inventory::InventoryComponent* inventory) {
  if (inventory == nullptr || !inventory->hat_slot.value.stack) return std::nullopt;
  return inventory->hat_slot.value.stack->kind();
}

bool hides_from_strangers(const inventory::InventoryComponent* inventory,
                          const progression::SkillTreeComponent* skills) {
  if (const auto hat = hat_of(inventory); hat && std::ranges::find(kHidingHats, *hat) != std::end(kHidingHats)) {
    return true;
  }
  return progression::has_skill(skills, kHiddenOnMapSkill);
}

double read_f64_or_zero(const Config& config, std::string_view key) {
  auto value = config.get_f64(key);
  return value ? *value : 0.0;
}

std::int32_t read_i32_or_zero(const Config& config, std::string_view key) {
  auto value = config.get_int(key);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return static_cast<std::int32_t>(*value);
}

// Column, then row: the order of the rebuild's cell lists.
bool cell_order(MinimapCell a, MinimapCell b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

bool entity_order(const MinimapPoint& a, const MinimapPoint& b) {
  return a.entity.index != b.entity.index ? a.entity.index < b.entity.index : a.entity.generation < b.entity.generation;
}

}  // namespace

MinimapSystem::MinimapSystem(const Config& config)
    : interval_(read_f64_or_zero(config, "minimap.interval")),
      width_(read_i32_or_zero(config, "minimap.width")),
      height_(read_i32_or_zero(config, "minimap.height")),
      distance_(static_cast<float>(read_f64_or_zero(config, "minimap.distance"))),
      tourist_factor_(static_cast<float>(read_f64_or_zero(config, "hats.touristhat.distance"))) {}

void MinimapSystem::setup(ecs::World&) {
  last_rebuild_ = 0.0;
  global_points_.clear();
  listed_points_.clear();
  listed_at_index_.clear();
  cell_points_.clear();
  cells_.clear();
}

void MinimapSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double now = world.fetch<core::gameworld::Time>().total;
    // The day clock's night test, as every night rule reads it; a world
    // without a clock has no night.
    const auto* day = world.try_fetch<environment::DayTime>();
    const bool night = day != nullptr && environment::is_night(*day);
    if (now - last_rebuild_ > interval_) {
      core::gameworld::timed_run(world, rebuild_timer_name, [&] {
        last_rebuild_ = now;
        rebuild(world, night);
      });
    }
    send_to_players(world, night);
  });
}

void MinimapSystem::rebuild(ecs::World& world, bool night) {
  for (const MinimapPoint& point : listed_points_) listed_at_index_[point.entity.index] = 0;
  listed_points_.clear();
  global_points_.clear();
  cell_points_.clear();
  cells_.clear();

  // The leader: the highest score among connected players, the scores
  // compared as unsigned 32-bit numbers (a negative score reads as a huge one
  // and leads); of equal scores the earlier survival start. A candidate
  // replaces the best unless it ranks lower, so the last of fully equal ones
  // (or of times that do not compare) wins.
  std::optional<ecs::Entity> leader;
  std::uint32_t best = 0;
  double best_start = 0.0;
  ecs::join(world.entities(), world.read<score::ScoreComponent>(), world.read<network::NetworkComponent>())
      .each([&](ecs::Entity e, const score::ScoreComponent& s, const network::NetworkComponent& network) {
        const std::uint32_t value = s.score.value;
        const bool ranks_lower = value < best || (value == best && network.survival_start > best_start);
        if (!leader || !ranks_lower) {
          leader = e;
          best = value;
          best_start = network.survival_start;
        }
      });

  ecs::join(world.entities(), world.read<TransformComponent>(), world.read<MinimapComponent>(),
            world.read<entities::EntityTypeComponent>(), ecs::maybe(world.read<health::HealthComponent>()),
            ecs::maybe(world.read<visibility::VisibilityComponent>()),
            ecs::maybe(world.read<inventory::InventoryComponent>()),
            ecs::maybe(world.read<progression::SkillTreeComponent>()))
      .each([&](ecs::Entity e, const TransformComponent& transform, const MinimapComponent& minimap,
                const entities::EntityTypeComponent& type, const health::HealthComponent* health,
                const visibility::VisibilityComponent* visibility, const inventory::InventoryComponent* inventory,
                const progression::SkillTreeComponent* skills) {
        // Dead and hidden entities are not on anybody's minimap, the leader included.
        if (health != nullptr && !(health->health.value > 0.0f)) return;
        if (visibility != nullptr && visibility->hidden) return;
        if (minimap.night_only && !night) return;

        std::uint8_t flags = 0;
        if (minimap.hidden_from_strangers || hides_from_strangers(inventory, skills)) {
          flags |= point_flag::hidden_from_strangers;
        }
        if (minimap.owner_only) flags |= point_flag::owner_only;
        if (minimap.global) flags |= point_flag::global;
        if (minimap.always_listed) flags |= point_flag::always_listed;
        if (leader && e == *leader) flags |= point_flag::leader | point_flag::global;

        const Vec2 at = transform.position.value;
        const MinimapPoint point{e, at.x, at.y, entities::entity_type_code(type.kind), minimap.icon, flags};
        if (flags & point_flag::global) {
          global_points_.push_back(point);
          list_point(point);
          return;
        }
        cell_points_.push_back({minimap_cell_of(at.x, at.y, kCellSize), point});
      });

  // Of the points of one icon in one cell, the first in entity order is
  // listed, and every always-listed one: sorted by cell, icon and the order
  // of the walk above (which goes by entity), then kept in place.
  std::sort(cell_points_.begin(), cell_points_.end(), [](const CellPoint& a, const CellPoint& b) {
    if (!(a.cell == b.cell)) return cell_order(a.cell, b.cell);
    if (a.point.icon != b.point.icon) return a.point.icon < b.point.icon;
    return entity_order(a.point, b.point);
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < cell_points_.size(); ++i) {
    // Compacting in place leaves the entry before `i` as it was sorted.
    const CellPoint& candidate = cell_points_[i];
    const bool first_of_icon = i == 0 || !(cell_points_[i - 1].cell == candidate.cell) ||
                               cell_points_[i - 1].point.icon != candidate.point.icon;
    if (!first_of_icon && !(candidate.point.flags & point_flag::always_listed)) continue;
    list_point(candidate.point);
    if (kept != i) cell_points_[kept] = candidate;
    ++kept;
  }
  cell_points_.resize(kept);
  for (std::size_t i = 0; i < cell_points_.size(); ++i) {
    if (cells_.empty() || !(cells_.back().cell == cell_points_[i].cell)) {
      cells_.push_back({cell_points_[i].cell, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i)});
    }
    cells_.back().end = static_cast<std::uint32_t>(i + 1);
  }
}

void MinimapSystem::gather_cells(MinimapCell center, float reach) {
  const std::int64_t r = velmoran::saturate_i32(std::ceil(static_cast<double>(reach) / kCellSize));
  if (r < 0) return;
  const auto within = [&](MinimapCell cell) {
    return std::abs(std::int64_t(cell.x) - center.x) <= r && std::abs(std::int64_t(cell.y) - center.y) <= r;
  };
  const auto append = [&](const CellRun& run) {
    for (std::uint32_t i = run.begin; i < run.end; ++i) scratch_.push_back(cell_points_[i].point);
  };
  // A reach wider than the grid holds cells walks the known cells instead;
  // the points are sorted by entity afterwards, so the visiting order does
  // not matter.
  const std::int64_t side = 2 * r + 1;
  if (side > 4096 || std::uint64_t(side * side) > cells_.size()) {
    for (const CellRun& run : cells_) {
      if (within(run.cell)) append(run);
    }
    return;
  }
  // The cells are sorted by column, then row: one search a column finds its
  // first cell in reach, and the column's cells in reach follow it.
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  const auto top = static_cast<std::int32_t>(std::max(kLow, center.y - r));
  const auto bottom = static_cast<std::int32_t>(std::min(kHigh, center.y + r));
  for (std::int64_t x = std::max(kLow, center.x - r); x <= std::min(kHigh, center.x + r); ++x) {
    const MinimapCell first{static_cast<std::int32_t>(x), top};
    auto run = std::lower_bound(cells_.begin(), cells_.end(), first,
                                [](const CellRun& a, MinimapCell b) { return cell_order(a.cell, b); });
    for (; run != cells_.end() && run->cell.x == first.x && run->cell.y <= bottom; ++run) append(*run);
  }
}

void MinimapSystem::list_point(const MinimapPoint& point) {
  const std::uint32_t index = point.entity.index;
  if (index >= listed_at_index_.size()) listed_at_index_.resize(static_cast<std::size_t>(index) + 1, 0);
  // A rebuild visits each live entity once, so each lists one point at most.
  listed_points_.push_back(point);
  listed_at_index_[index] = static_cast<std::uint32_t>(listed_points_.size());
}

void MinimapSystem::append_point_of(ecs::Entity e) {
  if (e.index >= listed_at_index_.size()) return;
  const std::uint32_t at = listed_at_index_[e.index];
  if (at != 0 && listed_points_[at - 1].entity == e) scratch_.push_back(listed_points_[at - 1]);
}

void MinimapSystem::send_to_players(ecs::World& world, bool night) {
  const double now = world.fetch<core::gameworld::Time>().total;
  auto& networks = world.write<network::NetworkComponent>();
  const auto& inventories = world.read<inventory::InventoryComponent>();
  const auto& table = world.fetch<id::EntityTable>();
  const auto& team_manager = world.fetch<teams::TeamManager>();
  const teams::TeamManagerRelations team_relations(&team_manager);
  const auto relations = hierarchy::EntityRelationData::from(world, &team_relations);
  const auto& borders = world.fetch<tiled::WorldBorders>();
  const float world_width = borders.max_x - borders.min_x;
  const float world_height = borders.max_y - borders.min_y;
  const protos::FrameCodec& codec = world.fetch<network::NetworkCodec>().codec;
  std::vector<std::uint8_t>& shared = world.fetch_mut<network::SharedFrames>().bytes;

  std::size_t sent = 0;
  for (auto [player, network_view, transform, parent, id] :
       ecs::join(world.entities(), std::as_const(networks), world.read<TransformComponent>(),
                 world.read<hierarchy::ParentComponent>(), world.read<id::IdComponent>())) {
    if (sent >= kMessagesPerTick) break;
    if (!(now - network_view.last_minimap_time > interval_)) continue;
    network::NetworkComponent& network = *networks.get_mut(player);
    network.last_minimap_time = now;

    float reach = distance_;
    if (hat_of(inventories.get(player)) == inventory::item::TouristHat) reach *= tourist_factor_;

    scratch_.clear();
    const Vec2 at = transform.position.value;
    gather_cells(minimap_cell_of(at.x, at.y, kCellSize), reach);
    scratch_.insert(scratch_.end(), global_points_.begin(), global_points_.end());
    for (ecs::Entity child : parent.children) append_point_of(child);
    append_point_of(player);
    if (auto team = team_manager.member_to_team.find(id.id); team != team_manager.member_to_team.end()) {
      if (auto members = team_manager.team_members(team->second)) {
        for (ecs::Entity member : id::collect_minimap_entities(std::move(*members), table)) append_point_of(member);
      }
    }

    // In entity order, the first gathered point of each entity: what a stable
    // sort and dropping the repeats give, sorting positions instead so that
    // no sort buffer is allocated.
    order_.resize(scratch_.size());
    std::iota(order_.begin(), order_.end(), 0u);
    std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (entity_order(scratch_[a], scratch_[b])) return true;
      if (entity_order(scratch_[b], scratch_[a])) return false;
      return a < b;
    });
    ordered_.clear();
    for (const std::uint32_t at : order_) {
      if (ordered_.empty() || !(ordered_.back().entity == scratch_[at].entity)) ordered_.push_back(scratch_[at]);
    }

    encoded_.clear();
    for (const MinimapPoint& point : ordered_) {
      const std::uint8_t relation = core::gameworld::entity_relation(relations, player, point.entity);
      if (!point_visible_to(relation, point.flags, night)) continue;
      encoded_.push_back({minimap_axis(point.x, world_width, width_), minimap_axis(point.y, world_height, height_),
                          point.kind, relation, std::uint8_t((point.flags & point_flag::leader) ? 1 : 0)});
    }
    // Eight bytes per point: x, y (big-endian), kind (little-endian), relation, leader.
    core::gameworld::count_cells_in_range(encoded_, message_.positions);
    const auto offset = static_cast<std::uint32_t>(shared.size());
    const auto size = static_cast<std::uint32_t>(codec.append_frame(shared, message_));
    network::queue_shared_frame(network, offset, size);
    ++sent;
  }
}

}  // namespace velmoran::modules::minimap

#pragma once
// `minimap`: every player receives, at most once per `minimap.interval`, the
// points of interest around it as one ReplicateMinimap message.
//
// At most once per interval a rebuild sorts every entity with a
// MinimapComponent into a grid of 13-unit cells (one point per icon and cell
// unless the entity is always listed; global points apart) and picks the
// leader, the connected player with the highest score (of equal scores the
// earliest survival start, and of those the last); dead and hidden entities
// are left out. Every tick, the due players (in entity order, at most 10 per
// tick) get the points of the cells within reach, the global points, and the
// points of their children, themselves and their teammates, each encoded with
// the relation between player and entity. Night-only points are listed by a
// rebuild at night only, and at night a player is sent no point of an
// unrelated entity that is not global (night as the day clock tells it). The frame is encoded into the
// tick's `SharedFrames` and queued by reference, so that a steady tick
// allocates nothing for it.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/candidates.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/minimap/components.h"
#include "modules/minimap/minimap_points.h"
#include "modules/network/components.h"
#include "modules/network/protos/main.msg.h"
#include "modules/progression/components.h"
#include "modules/score/components.h"
#include "modules/teams/components.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"
#include "modules/visibility/components.h"

namespace velmoran::modules::minimap {

class MinimapSystem {
 public:
  static constexpr std::string_view name = "minimap";
  static constexpr std::string_view timer_name = "MinimapSystem";
  static constexpr std::string_view rebuild_timer_name = "MinimapSystemRebuild";
  using Reads = ecs::Types<TransformComponent, MinimapComponent, entities::EntityTypeComponent,
                           health::HealthComponent, visibility::VisibilityComponent, inventory::InventoryComponent,
                           progression::SkillTreeComponent,
                           score::ScoreComponent, hierarchy::ParentComponent, hierarchy::ChildComponent,
                           id::IdComponent, id::EntityTable, teams::TeamManager, tiled::WorldBorders,
                           core::gameworld::Time, network::NetworkCodec, environment::DayTime>;
  using Writes = ecs::Types<network::NetworkComponent, network::SharedFrames, core::gameworld::PerfStatistics>;

  static constexpr std::int32_t kCellSize = 13;
  static constexpr std::size_t kMessagesPerTick = 10;

  MinimapSystem() = default;
  // Missing or unreadable keys leave their value 0.
  explicit MinimapSystem(const Config& config);

  void setup(ecs::World& world);
  void run(ecs::World& world);

  double interval() const { return interval_; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  float distance() const { return distance_; }
  float tourist_factor() const { return tourist_factor_; }

 private:
  void rebuild(ecs::World& world, bool night);
  void send_to_players(ecs::World& world, bool night);
  void gather_cells(MinimapCell center, float reach);
  void append_point_of(ecs::Entity e);

  // Lists the point of its entity (once a rebuild), for append_point_of.
  void list_point(const MinimapPoint& point);

  std::vector<MinimapPoint> global_points_;
  // The points listed in the last rebuild, and by entity index the place of
  // an entity's point among them plus one (0: none): cleared and filled
  // again without allocating.
  std::vector<MinimapPoint> listed_points_;
  std::vector<std::uint32_t> listed_at_index_;
  // The listed points that are not global with their cells, sorted by cell
  // (column, then row), and the run of each cell that has any: flat lists
  // that keep their capacity, so that points reaching cells no rebuild has
  // seen before allocate nothing once the lists have grown.
  struct CellPoint {
    MinimapCell cell;
    MinimapPoint point;
  };
  struct CellRun {
    MinimapCell cell;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };
  std::vector<CellPoint> cell_points_;
  std::vector<CellRun> cells_;
  // What one player's message is made from, kept between players and ticks
  // with their capacity: the points gathered, their order, the points in
  // entity order (the first of each entity's) and the entries encoded.
  std::vector<MinimapPoint> scratch_;
  std::vector<std::uint32_t> order_;
  std::vector<MinimapPoint> ordered_;
  std::vector<core::gameworld::MinimapEntry> encoded_;
  // The message each player's frame is encoded from, its positions' storage
  // reused: the frame is written straight into the tick's shared frames.
  protos::ReplicateMinimap message_;

  double interval_ = 0.0;
  double last_rebuild_ = 0.0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  float distance_ = 0.0f;
  float tourist_factor_ = 0.0f;
};

}  // namespace velmoran::modules::minimap

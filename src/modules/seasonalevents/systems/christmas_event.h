#pragma once
// `christmas_event`: while the Christmas event runs, once a day, in the tick
// in which the hour turns to 8 (waves.h), the winter creatures are topped up
// in the winter areas. Only in the modes "standard", "solo" and "mode036".
//
// The rows below are walked in order; a row applies on days whose count is a
// multiple of its period. Each missing creature of the row's kind (the count
// of that kind in the world, whatever made them, up to the row's limit) gets
// one search of up to 100 random points inside the world borders for a point
// on a winter tile whose square of half side 10 lies strictly inside the
// borders and overlaps no collider of an entity that is not tagged
// "neutrals", "enemies", "buildings" or "nature" (colliders of no entity do
// not block). A search that finds nothing still uses up its slot. Each
// creature is made at its point, which is also its home.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "entities/kinds.h"
#include "modules/environment/components.h"
#include "modules/gameevents/components.h"
#include "modules/gamemode/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/spatial/position_rules.h"
#include "modules/spawner/spawn_at.h"
#include "modules/tags/components.h"
#include "modules/tiled/tilemap.h"
#include "modules/tiled/world_borders.h"

namespace velmoran::modules::seasonalevents {

struct ChristmasRow {
  entities::EntityType kind{};
  std::size_t limit = 0;
  std::int32_t period_days = 1;
};

inline constexpr std::array<ChristmasRow, 5> kChristmasRows = {{
    {entities::EntityType::Santa, 2, 3},
    {entities::EntityType::ChristmasDeer, 10, 1},
    {entities::EntityType::ChristmasGnome1, 10, 1},
    {entities::EntityType::ChristmasGnome2, 10, 1},
    {entities::EntityType::ChristmasGnome3, 10, 1},
}};

// One search for a Christmas creature's point (see above), over the world's
// borders, colliders, tile map and tags.
std::optional<Vec2> find_christmas_place(const spatial::PlacementView& view,
                                         const ecs::Storage<tags::TagsComponent>* tags);

class ChristmasEventSystem {
 public:
  static constexpr std::string_view name = "christmas_event";
  static constexpr std::string_view timer_name = "ChristmasEventSystem";
  using Reads = ecs::Types<gamemode::GameModeResource, environment::DayTime, gameevents::EventManager,
                           tiled::WorldBorders, physics::PhysicsWorld, physics::BodyOwnerMap, tiled::TileMap,
                           tags::TagsComponent, entities::EntityTypeComponent>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics>;

  static constexpr int kAttempts = 100;
  static constexpr float kFreeHalfSide = 10.0f;

  ChristmasEventSystem() = default;
  explicit ChristmasEventSystem(spawner::EntityMaker make) : make_(make) {}

  void run(ecs::World& world);

 private:
  spawner::EntityMaker make_ = spawner::factory_maker();
  std::vector<std::size_t> counts_;
};

}  // namespace velmoran::modules::seasonalevents

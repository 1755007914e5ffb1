#include "modules/seasonalevents/systems/christmas_event.h"

#include <algorithm>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/seasonalevents/waves.h"
#include "utils/random.h"

namespace velmoran::modules::seasonalevents {
namespace {

bool runs_in(gamemode::GameMode mode) {
  return mode == gamemode::GameMode::Standard || mode == gamemode::GameMode::Solo ||
         mode == gamemode::GameMode::Mode036;
}

bool tolerated(tags::Tag tag) {
  return tag == tags::Tag::Neutrals || tag == tags::Tag::Enemies || tag == tags::Tag::Buildings ||
         tag == tags::Tag::Nature;
}

bool area_is_free(const spatial::PlacementView& view, const ecs::Storage<tags::TagsComponent>* tags, Vec2 at) {
  const float d = ChristmasEventSystem::kFreeHalfSide;
  const tiled::WorldBorders& b = view.borders;
  if (!(b.min_x < at.x - d && at.x + d < b.max_x && b.min_y < at.y - d && at.y + d < b.max_y)) return false;
  if (view.physics == nullptr) return true;
  thread_local std::vector<physics::ColliderHandle> found;
  found.clear();
  view.physics->query_aabb({{at.x - d, at.y - d}, {at.x + d, at.y + d}},
                           physics::QueryFilter{physics::kQueryAllGroups, true}, found);
  return std::none_of(found.begin(), found.end(), [&](physics::ColliderHandle h) {
    const auto info = view.physics->collider(h);
    if (!info) return false;
    const physics::BodyOwner* owner = view.owners != nullptr ? view.owners->find(info->body) : nullptr;
    if (owner == nullptr) return false;  // the map's own colliders do not block
    const auto* set = ecs::try_get(tags, owner->entity);
    return set == nullptr || std::none_of(set->tags.begin(), set->tags.end(), tolerated);
  });
}

}  // namespace

std::optional<Vec2> find_christmas_place(const spatial::PlacementView& view,
                                         const ecs::Storage<tags::TagsComponent>* tags) {
  const tiled::WorldBorders& b = view.borders;
  for (int attempt = 0; attempt < ChristmasEventSystem::kAttempts; ++attempt) {
    const float u = static_cast<float>(random::uniform_draw());
    const float v = static_cast<float>(random::uniform_draw());
    const Vec2 at{b.min_x + u * (b.max_x - b.min_x), b.min_y + v * (b.max_y - b.min_y)};
    if (!(b.min_x < at.x && at.x < b.max_x && b.min_y < at.y && at.y < b.max_y)) continue;
    if (!area_is_free(view, tags, at)) continue;
    if (spatial::biome_at(view, at) != tiled::Biom::Winter) continue;
    return at;
  }
  return std::nullopt;
}

void ChristmasEventSystem::run(ecs::World& world) {
  if (const auto* mode = world.try_fetch<gamemode::GameModeResource>(); mode != nullptr && !runs_in(mode->mode)) {
    return;
  }
  const auto* events = world.try_fetch<gameevents::EventManager>();
  const auto* day = world.try_fetch<environment::DayTime>();
  if (events == nullptr || day == nullptr || !is_wave_moment(*day) ||
      !gameevents::is_game_event_active(*events, "Christmas")) {
    return;
  }
  core::gameworld::timed_run(world, timer_name, [&] {
    // The counts as the run began: what it queues appears at the next maintenance.
    counts_.assign(entities::kMaxEntityTypeCode + 1, 0);
    if (const auto* kinds = ecs::try_read<entities::EntityTypeComponent>(world)) {
      ecs::join(world.entities(), *kinds).each([&](ecs::Entity, const entities::EntityTypeComponent& kind) {
        ++counts_[entities::entity_type_code(kind.kind)];
      });
    }
    const spatial::PlacementView view = spatial::placement_view(world);
    const auto* tags = ecs::try_read<tags::TagsComponent>(world);
    for (const ChristmasRow& row : kChristmasRows) {
      if (day->day % row.period_days != 0) continue;
      for (std::size_t count = counts_[entities::entity_type_code(row.kind)]; count < row.limit; ++count) {
        if (const auto at = find_christmas_place(view, tags)) queue_creature(world, row.kind, *at, *at, make_);
      }
    }
  });
}

}  // namespace velmoran::modules::seasonalevents

#include "modules/building/systems/scaffold_system.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/building/placement.h"
#include "modules/crafting/pipeline.h"
#include "modules/physics/world.h"
#include "modules/spatial/free_position.h"
#include "modules/stats/recording.h"
#include "modules/tiled/world_borders.h"
#include "utils/log.h"

namespace velmoran::modules::building {
namespace {

// True when nothing but the scaffold itself stands on the building's square.
bool site_clear(const ecs::World& world, ecs::Entity scaffold, Vec2 at, float half) {
  const auto* physics = world.try_fetch<physics::PhysicsWorld>();
  const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
  if (physics == nullptr || owners == nullptr) return true;
  constexpr float kAnywhere = 1.0e9f;
  const auto* borders = world.try_fetch<tiled::WorldBorders>();
  const spatial::Area area = borders != nullptr ? spatial::Area{borders->min_x, borders->min_y,
                                                                borders->max_x - borders->min_x,
                                                                borders->max_y - borders->min_y}
                                                : spatial::Area{-kAnywhere, -kAnywhere, 2 * kAnywhere, 2 * kAnywhere};
  const ecs::Entity ignored[] = {scaffold};
  const auto spot = spatial::find_free_position(at, 0.0f, half, 1, area, *physics, *owners, ignored,
                                                [](ecs::Entity) { return false; });
  return spot.has_value();
}

}  // namespace

ScaffoldSystem::ScaffoldSystem(const Config& config)
    : fast_build_multiplier_(static_cast<float>(config.f64_or("skills.fastbuild.speed_multiplier", 1.0))) {}

void ScaffoldSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step is per building site: without one there is nothing to do.
    if (world.read<ScaffoldComponent>().size() == 0) return;
    const double delta = world.fetch<core::gameworld::Time>().delta;
    const auto* buildings = world.try_fetch<BuildingsConfiguration>();
    const auto* skills = ecs::try_read<progression::SkillTreeComponent>(world);
    const auto* links = ecs::try_read<hierarchy::ChildComponent>(world);
    auto* builders = world.has_storage<BuilderComponent>() ? &world.write<BuilderComponent>() : nullptr;
    auto* experience_events = world.try_fetch_mut<ecs::EventChannel<experience::ExperienceEvent>>();
    const auto& transforms = world.read<TransformComponent>();
    ecs::join(world.entities(), world.write<ScaffoldComponent>(), transforms)
        .each([&](ecs::Entity scaffold, ScaffoldComponent& site, const TransformComponent& at) {
          const auto* link = links == nullptr ? nullptr : links->get(scaffold);
          const auto* tree = link == nullptr || skills == nullptr ? nullptr : skills->get(link->parent);
          const bool fast = progression::has_skill(tree, kFastBuildSkill);
          const double rate = fast ? fast_build_multiplier_ : 1.0;
          site.timeout.set(static_cast<float>(site.timeout.get() - delta * rate));
          if (site.timeout.get() >= 0.0f) return;

          // A scaffold that nothing gave a building kind (it still holds the
          // spectator's placeholder code, or a code that is no kind) has
          // nothing to become: it goes, and is never made a spectator.
          const auto kind = entities::entity_type_from_u16(site.ty.get());
          if (!kind || *kind == entities::EntityType::Spectator) {
            if (!reported_placeholder_) {
              reported_placeholder_ = true;
              VLOG_WARN("velmoran::modules::building",
                        "scaffold {} finished without a building kind (code {}): removed without a building",
                        scaffold, site.ty.get());
            }
            world.delete_entity(scaffold);
            return;
          }
          if (link == nullptr) return;
          const BuildingRecord* record = buildings == nullptr ? nullptr : buildings->find(*kind);
          const float half = record != nullptr ? record->size : 0.64f;
          if (!site_clear(world, scaffold, at.position.get(), half)) return;
          const ecs::Entity owner = link->parent;
          world.delete_entity(scaffold);
          world.lazy().exec([owner, kind = *kind, position = at.position.get(), angle = at.rotation.get()](
                                ecs::World& w) { (void)place_building(w, owner, kind, position, angle); });
          stats::record_statistic_for(world, owner, stats::statistic_event(stats::StatisticKind::Build, site.ty.get()));
          if (experience_events != nullptr) {
            experience_events->write(experience::ExperienceEvent{.kind = experience::ExperienceKind::Build, .entity = owner});
          }
          // Until the hierarchy lists the new building, the limit check counts it here.
          if (auto* builder = builders == nullptr ? nullptr : builders->get_mut(owner)) {
            builder->placed_last_tick.push_back(site.ty.get());
          }
        });
  });
}

}  // namespace velmoran::modules::building

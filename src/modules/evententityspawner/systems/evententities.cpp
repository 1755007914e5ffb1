#include "modules/evententityspawner/systems/evententities.h"

#include <algorithm>

#include "core/argconfig/settings_reader.h"
#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/spatial/free_position.h"
#include "modules/spawner/placement.h"
#include "utils/log.h"

namespace velmoran::modules::evententityspawner {
namespace {

constexpr std::string_view kTarget = "velmoran::modules::evententityspawner";

EventSpawnersConfig config_or_defaults(const Config& config) {
  try {
    return read_eventspawners_config(config);
  } catch (const settings::SettingsError&) {
    return {};  // the start-up check has stopped the server already
  }
}

bool runs_in(gamemode::GameMode mode) {
  return mode != gamemode::GameMode::Trade && mode != gamemode::GameMode::Vizedivizi;
}

}  // namespace

EventEntitySpawnSystem::EventEntitySpawnSystem(const Config& config) : config_(config_or_defaults(config)) {}

EventEntitySpawnSystem::EventEntitySpawnSystem(EventSpawnersConfig config, spawner::EntityMaker make)
    : config_(std::move(config)), make_(make) {}

void EventEntitySpawnSystem::run(ecs::World& world) {
  // Off in its modes: returns before its timer, so it records no run time.
  if (const auto* mode = world.try_fetch<gamemode::GameModeResource>(); mode != nullptr && !runs_in(mode->mode)) {
    return;
  }
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& time = world.fetch<core::gameworld::Time>();
    config_.timer -= time.delta;
    if (!(config_.timer < 0.0)) return;
    config_.timer = config_.timeout;
    if (config_.groups.empty()) return;

    const auto* kinds = ecs::try_read<entities::EntityTypeComponent>(world);
    const auto* transforms = ecs::try_read<TransformComponent>(world);
    const auto* networks = ecs::try_read<network::NetworkComponent>(world);
    const auto* tag_sets = ecs::try_read<tags::TagsComponent>(world);
    const auto* events = world.try_fetch<gameevents::EventManager>();
    const auto* borders = world.try_fetch<tiled::WorldBorders>();
    const auto* physics = world.try_fetch<physics::PhysicsWorld>();
    const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
    if (kinds == nullptr || events == nullptr || borders == nullptr || physics == nullptr || owners == nullptr) return;
    const ecs::Entities& entities = world.entities();

    // The kinds' numbers and the connected players as the pass began: what
    // the pass makes appears only at the next maintenance.
    counts_.assign(entities::kMaxEntityTypeCode + 1, 0);
    players_.clear();
    ecs::join(entities, *kinds).each([&](ecs::Entity e, const entities::EntityTypeComponent& kind) {
      ++counts_[entities::entity_type_code(kind.kind)];
      if (kind.kind != entities::EntityType::Player || networks == nullptr || !networks->contains(e)) return;
      if (const auto* transform = ecs::try_get(transforms, e)) players_.push_back(transform->position.value);
    });

    const spatial::Area area = spawner::borders_area(*borders);
    const auto ignored_tag = [&](ecs::Entity e) {
      const auto* set = ecs::try_get(tag_sets, e);
      return set != nullptr && std::any_of(set->tags.begin(), set->tags.end(), [](tags::Tag tag) {
               return tag == tags::Tag::Neutrals || tag == tags::Tag::Enemies;
             });
    };
    spawned_.clear();
    for (const EventSpawnerGroup& group : config_.groups) {
      if (const auto last = last_spawn_.find(group.entity);
          last != last_spawn_.end() && time.total - last->second <= group.timeout) {
        continue;
      }
      if (counts_[entities::entity_type_code(group.entity)] >= group.limit) continue;
      if (!gameevents::is_game_event_active(*events, group.event)) continue;
      if (players_.empty()) continue;
      for (int attempt = 0; attempt < kPointTries; ++attempt) {
        const Vec2 point = spawner::random_point_in_rect(area);
        if (spawner::farthest_player_distance(point, players_) < config_.distance_to_player) continue;
        const auto spot = spatial::find_free_position(point, kSpread, kHalfSide, kFreeTries, area, *physics, *owners, {},
                                                      ignored_tag, &spawner::next_random_u32);
        if (!spot) continue;
        spawner::queue_spawn_at(world, group.entity, {*spot, std::nullopt}, make_,
                                [kind = group.entity](ecs::World&, ecs::Entity) {
                                  VLOG_INFO(kTarget, "Event entity spawned: {}", kind);
                                });
        spawned_.push_back(group.entity);
        break;
      }
    }
    for (const entities::EntityType kind : spawned_) last_spawn_[kind] = time.total;
  });
}

}  // namespace velmoran::modules::evententityspawner

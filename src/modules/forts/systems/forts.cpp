/*
 * Decides when and where a fort is placed. `run` keeps the countdown and the forced state and
 * calls `attempt`, which filters the groups, draws one, checks the players, searches for a spot
 * and queues the spawn. The way an attempt ends steers the next ticks through `countdown_`,
 * `force_spawn_` and `resting_`, so each early return must leave these three as intended. `setup`
 * has to prune the group list before an attempt draws from it.
 */
#include "modules/forts/systems/forts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/grouploader/group_spawn.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/spatial/position_rules.h"
#include "modules/spawner/placement.h"
#include "utils/log.h"
#include "utils/random.h"

namespace velmoran::modules::forts {
namespace {

constexpr std::string_view kTarget = "velmoran::modules::forts";

// A world without a mode resource is not stopped by this test; see the start of `run`.
bool runs_in(gamemode::GameMode mode) {
  return mode != gamemode::GameMode::Trade && mode != gamemode::GameMode::Vizedivizi;
}

FortsConfig read_and_report(const Config& config) {
  FortsConfig out = read_forts_config(config);
  if (out.groups_fault) VLOG_WARN(kTarget, "[STARTUP] forts.groups is unreadable, no fort is placed: {}", *out.groups_fault);
  return out;
}

}  // namespace

// Walks the running sum until it passes the pick. For weights {1, 0, 3} the sum is 4: a pick of
// 0.5 gives index 0, and a pick of 2 passes 1, skips the zero and gives index 2.
std::optional<std::size_t> draw_by_weight(const std::vector<float>& weights) {
  double sum = 0.0;
  for (const float w : weights) {
    // One bad weight refuses the whole draw, not just its own entry.
    if (!std::isfinite(w) || w < 0.0f) return std::nullopt;
    sum += w;
  }
  if (!(sum > 0.0)) return std::nullopt;
  const double pick = random::uniform_draw() * sum;
  double running = 0.0;
  std::optional<std::size_t> last_positive;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    // Skipped so that an entry of weight 0 can never be drawn, not even as the fallback after the
    // loop.
    if (weights[i] <= 0.0f) continue;
    running += weights[i];
    last_positive = i;
    if (pick < running) return i;
  }
  return last_positive;  // rounding left the pick at the very end
}

FortsSystem::FortsSystem(const Config& config) : config_(read_and_report(config)) {}

FortsSystem::FortsSystem(FortsConfig config) : config_(std::move(config)) {}

// The flag is set only once a loader is there, so `run` calls this again each tick until then.
// After that the group list stays fixed, which `attempt` relies on when it keeps pointers into it.
void FortsSystem::setup(ecs::World& world) {
  const auto* loader = world.try_fetch<GroupLoader>();
  if (loader == nullptr) return;  // looked at again on the first run
  checked_groups_ = true;
  std::erase_if(config_.groups, [&](const FortGroup& group) {
    if (loader->groups.contains(group.name)) return false;
    VLOG_WARN(kTarget, "[STARTUP] The fort group \"{}\" names no loaded map group: it is left out", group.name);
    return true;
  });
}

void FortsSystem::run(ecs::World& world) {
  // Leaving here also freezes the countdown and leaves force events unread.
  if (const auto* mode = world.try_fetch<gamemode::GameModeResource>(); mode != nullptr && !runs_in(mode->mode)) {
    return;
  }
  core::gameworld::timed_run(world, timer_name, [&] {
    if (!checked_groups_) setup(world);
    auto& forcing = world.fetch_mut<ecs::EventChannel<gamemode::FortSpawnAllEvent>>();
    if (!force_reader_.valid()) force_reader_ = forcing.register_reader();
    // Several events in one tick count as one; the flag then lasts until an attempt clears it.
    if (!forcing.read(force_reader_).empty()) force_spawn_ = true;

    const auto& time = world.fetch<core::gameworld::Time>();
    // Starts at 0 and may sink further below it, so the first tick with a positive delta already
    // makes an attempt.
    countdown_ -= time.delta;
    // A forced run goes on at every tick, except while it rests after a
    // failed placement: each search is up to 3,000 spot tests.
    if (!(countdown_ < 0.0) && (!force_spawn_ || resting_)) return;
    resting_ = false;
    if (force_spawn_) std::puts("Force spawn");
    attempt(world, time.total);
  });
}

void FortsSystem::attempt(ecs::World& world, double now) {
  standing_.clear();
  std::uint64_t standing_total = 0;
  if (const auto* forts = ecs::try_read<FortComponent>(world)) {
    ecs::join(world.entities(), *forts).each([&](ecs::Entity, const FortComponent& fort) {
      ++standing_[fort.name];
      ++standing_total;
    });
  }
  // A negative maximum sets no limit.
  if (config_.max_count >= 0 && standing_total >= static_cast<std::uint64_t>(config_.max_count)) {
    // The countdown is not reloaded here. Once it has run out it stays below zero, so the count is
    // taken again on the next tick and a freed place can be filled at once.
    force_spawn_ = false;
    return;
  }

  const auto* events = world.try_fetch<gameevents::EventManager>();
  candidates_.clear();
  weights_.clear();
  for (const FortGroup& group : config_.groups) {
    const auto it = standing_.find(group.name);
    // A limit of 0 keeps the group out for good, since 0 >= 0 holds with no fort standing.
    if ((it != standing_.end() ? it->second : 0) >= group.limit) continue;
    if (!group.event.empty() && (events == nullptr || !gameevents::is_game_event_active(*events, group.event))) continue;
    if (!force_spawn_ && !(now > static_cast<double>(group.timeout))) continue;
    // Both lists grow together, so the index drawn from `weights_` also fits `candidates_`.
    candidates_.push_back(&group);
    weights_.push_back(group.weight);
  }
  const auto drawn = draw_by_weight(weights_);
  if (!drawn) {
    // Also reached when no group passed the filter. Unlike the returns for the fort limit and the
    // player count, this one waits a full `timeout` before looking again.
    countdown_ = config_.timeout;
    force_spawn_ = false;
    return;
  }
  const FortGroup& group = *candidates_[*drawn];

  players_.clear();
  const auto* kinds = ecs::try_read<entities::EntityTypeComponent>(world);
  const auto* networks = ecs::try_read<network::NetworkComponent>(world);
  const auto* transforms = ecs::try_read<TransformComponent>(world);
  if (kinds != nullptr && networks != nullptr && transforms != nullptr) {
    ecs::join(world.entities(), *kinds, *networks, *transforms)
        .each([&](ecs::Entity, const entities::EntityTypeComponent& kind, const network::NetworkComponent&,
                  const TransformComponent& transform) {
          if (kind.kind == entities::EntityType::Player) players_.push_back(transform.position.value);
        });
  }
  // Compared as signed numbers, so a negative minimum lets an empty server through. With a minimum
  // of 2, two players end the attempt and three pass.
  if (static_cast<std::int64_t>(config_.min_players) >= static_cast<std::int64_t>(players_.size())) {
    force_spawn_ = false;
    return;
  }

  const auto* loader = world.try_fetch<GroupLoader>();
  // A missing loader, group or bounds leaves `spot` empty and ends like a failed search, with the
  // short retry.
  std::optional<ObjectGroup> found = loader != nullptr ? find_object_group(*loader, group.name) : std::nullopt;
  const auto bounds = found ? group_bounds(*found) : std::nullopt;
  const spatial::PlacementView view = spatial::placement_view(world);
  std::optional<Vec2> spot;
  if (bounds) {
    // Bounds of 6 by 8 give a diagonal of 10: the search reaches 20 around the point and the
    // clearance gets 5.
    const float diagonal = std::hypot(bounds->max.x - bounds->min.x, bounds->max.y - bounds->min.y);
    const auto* tag_sets = ecs::try_read<tags::TagsComponent>(world);
    // An entity without tags is not exempt and so still blocks the spot.
    const auto neutral_or_enemy = [tag_sets](ecs::Entity e) {
      const auto* set = ecs::try_get(tag_sets, e);
      return set != nullptr && std::any_of(set->tags.begin(), set->tags.end(), [](tags::Tag tag) {
               return tag == tags::Tag::Neutrals || tag == tags::Tag::Enemies;
             });
    };
    const spatial::Area area = spawner::borders_area(view.borders);
    for (int attempt = 0; attempt < kPointTries && !spot; ++attempt) {
      const Vec2 point = spawner::random_point_in_rect(area);
      const std::int32_t distance =
          players_.empty() ? kNoPlayerDistance : spawner::farthest_player_distance(point, players_);
      // Only the farthest player counts: with a setting of 50 and players at 10 and 80, the point
      // passes. With no players, a setting above 100 rejects every point.
      if (distance < config_.distance_to_player) continue;
      const spatial::PlacementRule rules[] = {
          spatial::Around{point, 2.0f * diagonal, true},
          spatial::Clearance{diagonal * 0.5f, {}, neutral_or_enemy},
          spatial::Biome{group.biom},
      };
      spot = spatial::find_position_by_rules(rules, kSpotTries, view, &spawner::next_random_u32);
    }
  }
  if (!spot) {
    // `force_spawn_` is left set, so a forced run resumes after this pause.
    countdown_ = kRetryAfterFailedPlacement;
    resting_ = true;
    return;
  }

  // Success does not clear `force_spawn_` either: a forced run goes on placing forts until the
  // fort limit, an empty draw or the player count ends it.
  countdown_ = config_.timeout;
  VLOG_INFO(kTarget, "Group spawned: {}", group.name);
  protos::RPCSystemMessage notice;
  notice.message = "system.secret_chest";
  world.fetch_mut<network::NetworkBroadcastQueue>().push(network::BroadcastToAll{},
                                                         protos::make_message(std::move(notice)));
  // The group must be moved to its spot before it is handed over on the next line. `found` holds a
  // value here, because a spot is only searched for when bounds exist.
  move_group(*found, *spot);
  // The name is copied into the callback, which runs later. The fort enters the standing count
  // only once its component is inserted.
  queue_group_spawn(world, std::move(*found), [name = group.name](ecs::World& w, ecs::Entity main) {
    w.register_component<FortComponent>().insert(main, FortComponent{name});
  });
}

}  // namespace velmoran::modules::forts

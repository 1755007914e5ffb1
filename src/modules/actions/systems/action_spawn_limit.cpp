#include "modules/actions/systems/action_spawn_limit.h"

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "utils/random.h"

namespace velmoran::modules::actions {

ActionSpawnLimitSystem::ActionSpawnLimitSystem(const Config& config) {
  if (auto limit = config.get_uint("actions.spawn_limit")) limit_ = *limit;
}

void ActionSpawnLimitSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& markers = world.read<ActionSpawnMarker>();
    const auto* mode = world.try_fetch<gamemode::GameModeResource>();
    const bool trade = mode != nullptr && mode->mode == gamemode::GameMode::Trade;
    if (markers.size() == 0 || (!trade && markers.size() <= limit_)) return;
    auto& healths = world.write<health::HealthComponent>();
    candidates_.clear();
    ecs::join(world.entities(), markers, std::as_const(healths))
        .each([&](ecs::Entity e, const ActionSpawnMarker&, const health::HealthComponent&) {
          if (world.is_alive(e)) candidates_.push_back(e);
        });
    if (candidates_.empty()) return;
    const ecs::Entity chosen = candidates_[random::uniform_below(candidates_.size())];
    health::HealthComponent* health = healths.get_mut(chosen);
    if (health == nullptr) return;
    const float max_health = health->max_health.value;
    float after = health->health.value - (max_health + max_health);
    if (after > max_health) after = max_health;
    if (!(after <= 0.0f)) after = 0.0f;
    health->health.set(after);
  });
}

}  // namespace velmoran::modules::actions

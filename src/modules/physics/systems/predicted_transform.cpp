#include "modules/physics/systems/predicted_transform.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::physics {

void push_predicted_sample(PredictedTransformComponent& history, double time, Vec2 position) {
  history.samples.push_back({time, position});
  if (history.samples.size() > PredictedTransformComponent::kSamples) history.samples.erase(history.samples.begin());
}

void PredictedTransformSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double now = world.fetch<core::gameworld::Time>().total;
    ecs::join(world.read<TransformComponent>(), world.write<PredictedTransformComponent>())
        .each([&](const TransformComponent& t, PredictedTransformComponent& p) {
          push_predicted_sample(p, now, t.position.value);
        });
  });
}

}  // namespace velmoran::modules::physics

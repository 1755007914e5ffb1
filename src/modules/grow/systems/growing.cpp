/*
 * Counts down each young animal's timer and, once it has run out, queues the adult and deletes the
 * young one. The farm lists are corrected in the spawn's callback, since the adult's entity does
 * not exist before then.
 */
#include "modules/grow/systems/growing.h"

#include <algorithm>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::grow {
namespace {

// Every farm that counted the young one counts the adult in its place.
void hand_over_farm_slots(ecs::World& world, ecs::Entity young, ecs::Entity adult) {
  if (!world.has_storage<farm::FarmSpawnerComponent>()) return;
  ecs::join(world.write<farm::FarmSpawnerComponent>()).each([&](farm::FarmSpawnerComponent& farm) {
    // Erases every copy of the young one but adds the adult once, at the end: [7, 9] with young 7
    // becomes [9, adult].
    if (std::erase(farm.instances, young) > 0) farm.instances.push_back(adult);
  });
}

}  // namespace

void GrowingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double delta = world.fetch<core::gameworld::Time>().delta;
    ecs::join(world.entities(), world.read<TransformComponent>(), world.write<GrowingComponent>())
        .each([&](ecs::Entity young, const TransformComponent& transform, GrowingComponent& growing) {
          growing.timer -= delta;
          // A timer of 0.05 with a delta of 0.1 falls to -0.05 and grows in this run; exactly 0
          // grows too.
          if (growing.timer > 0.0) return;
          spawner::queue_spawn_at(world, growing.entity_type,
                                  {transform.position.value, transform.rotation.value}, make_,
                                  [young](ecs::World& w, ecs::Entity adult) { hand_over_farm_slots(w, young, adult); });
          world.delete_entity(young);
        });
  });
}

}  // namespace velmoran::modules::grow

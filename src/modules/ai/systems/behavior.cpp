/*
 * Runs the behaviour trees of the mobs by joining their components and handing each tree a
 * callback that carries out its leaves. One shared context is built per run from the world, the
 * items database, the scratch list and the entity maker; a small per-mob record is built for each
 * match. Both reach behavior_action through the callback.
 */
#include "modules/ai/systems/behavior.h"

#include "core/behavior_tree/update.h"
#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "entities/factory.h"
#include "modules/ai/mob_actions.h"

namespace velmoran::modules::ai {

BehaviorSystem::BehaviorSystem() : make_(&entities::create_entity_of_type) {}

void BehaviorSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& time = world.fetch<core::gameworld::Time>();
    // Only the default constructor leaves this null. A database passed in by the caller is kept,
    // and later runs reuse the pointer found here.
    if (items_ == nullptr) items_ = &inventory::items_database();
    MobWorld shared = mob_world(world, *items_, scratch_, make_);
    ecs::join(world.entities(), world.write<BehaviorComponent>(), world.write<BehaviorDataComponent>(),
              world.write<character::InputComponent>(), world.read<TransformComponent>(),
              world.write<character::SpeedComponent>(), world.write<TargetSearchComponent>(),
              world.read<physics::PhysicsComponent>(), world.read<id::IdComponent>(),
              world.read<damage::DamageReceiverComponent>())
        .each([&](ecs::Entity e, BehaviorComponent& behavior, BehaviorDataComponent& data,
                  character::InputComponent& input, const TransformComponent& transform,
                  character::SpeedComponent& speed, TargetSearchComponent& search,
                  const physics::PhysicsComponent& body, const id::IdComponent&,
                  const damage::DamageReceiverComponent& receiver) {
          Mob mob{e, data, input, transform, speed, search, body, receiver};
          // The tree's progress is kept in the mob's own component, so the callback and the mob
          // record can be rebuilt every tick.
          core::behavior_tree::advance(behavior.tree, behavior.state, time.delta,
                                       [&](std::uint8_t kind, double dt) {
                                         return behavior_action(mob, shared, kind, dt);
                                       });
        });
  });
}

}  // namespace velmoran::modules::ai

/*
 * Advances the unit behaviour trees over the joined components, with a callback that passes leaves
 * to unit_behavior_action. The context shared by all units is built once per run, and a record for
 * the single unit is built inside the loop.
 */
#include "modules/ai_unit/systems/unit_behavior.h"

#include "core/behavior_tree/update.h"
#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "entities/factory.h"
#include "modules/ai_unit/unit_actions.h"

namespace velmoran::modules::ai_unit {

UnitBehaviorSystem::UnitBehaviorSystem() : make_(&entities::create_entity_of_type) {}

void UnitBehaviorSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double delta = world.fetch<core::gameworld::Time>().delta;
    // Looked up here only after default construction; a database given to the constructor is kept.
    if (items_ == nullptr) items_ = &inventory::items_database();
    UnitWorld shared = unit_world(world, *items_, scratch_, make_);
    ecs::join(world.entities(), world.write<UnitBehaviorComponent>(), world.write<UnitBehaviorDataComponent>(),
              world.write<character::InputComponent>(), world.read<TransformComponent>(),
              world.read<ai::TargetSearchComponent>(), world.read<physics::PhysicsComponent>(),
              world.read<id::IdComponent>())
        .each([&](ecs::Entity e, UnitBehaviorComponent& behavior, UnitBehaviorDataComponent& data,
                  character::InputComponent& input, const TransformComponent& transform,
                  const ai::TargetSearchComponent& search, const physics::PhysicsComponent& body,
                  const id::IdComponent& id) {
          // The hold flag sits beside the tree rather than in the unit's data, so it is passed
          // separately.
          Unit unit{e, behavior.hold_position, data, input, transform, search, body, id.id};
          // The tree is constant and can be shared by several units; the state is the unit's own.
          core::behavior_tree::advance(behavior.tree, behavior.state, delta, [&](std::uint8_t kind, double dt) {
            return unit_behavior_action(unit, shared, kind, dt);
          });
        });
  });
}

}  // namespace velmoran::modules::ai_unit

#pragma once
// The area search of the actions that work on a circle around a point:
// the entities of the spatial-hash cells covering the circle's bounding
// square, in the order the grid yields them, kept when they are alive with a
// position strictly closer to the point than the radius (one exactly on the
// rim is out). A radius of 0 or less finds nothing.
#include <vector>

#include "core/ecs/entities.h"
#include "core/ecs/entity.h"
#include "core/ecs/storage.h"
#include "modules/actions/context.h"
#include "modules/actions/invocations.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::actions {

// Fills `out` (cleared first; its capacity is reused) with the entities
// within `radius` of `centre`.
void entities_in_circle(const spatial::SpatialHash& grid, const ecs::Entities& entities,
                        const ecs::Storage<TransformComponent>& transforms, Vec2 centre, float radius,
                        std::vector<ecs::Entity>& out);

// Appends the places an invocation's target names: the point of a Position
// target, else the positions of the listed entities (or of the invoker for
// This) that are alive and have one.
void target_positions(const NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
                      std::vector<Vec2>& out);

}  // namespace velmoran::modules::actions

#pragma once
// The physics adapter and the walkability grid under one name for map loading.
// Their namespace is moving from velmoran:: to velmoran::modules::; the
// using-directives find each name in whichever of the two declares it.
#include "modules/pathfinding/grid.h"
#include "modules/physics/collision_groups.h"
#include "modules/physics/world.h"

namespace velmoran::physics {}
namespace velmoran::modules::physics {}
namespace velmoran::pathfinding {}
namespace velmoran::modules::pathfinding {}

namespace velmoran::mapload::geometry {
using namespace ::velmoran::physics;
using namespace ::velmoran::modules::physics;
using namespace ::velmoran::pathfinding;
using namespace ::velmoran::modules::pathfinding;
}  // namespace velmoran::mapload::geometry

#pragma once
// The boxes around the connected clients that a search for a new position
// keeps out of, so that nothing appears or moves in front of a player's
// eyes. The recovery step, which moves recovering entities to a new place,
// is their user.
#include <span>
#include <vector>

#include "core/ecs/storage.h"
#include "modules/network/components.h"
#include "modules/transform/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::network {

// An axis-aligned box, edges included.
struct ViewBox {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
};

// The margin the recovery step widens every client's box by.
inline constexpr float kRecoveryViewMargin = 3.0f;

// One box per entity with both a network and a transform component, in
// ascending entity index: the client's position widened by its whole view
// width and height on each side, plus `margin` (a client at (100, 50) with
// the default 24 x 24 view and margin 3 keeps (73, 23)-(127, 77) clear).
// Nothing is allocated without clients.
std::vector<ViewBox> collect_client_view_boxes(const ecs::Storage<NetworkComponent>& networks,
                                               const ecs::Storage<TransformComponent>& transforms, float margin);

// True when the point lies inside a box or on its edge; a coordinate that is
// no number counts as inside, so such a point is never chosen.
bool view_boxes_contain(std::span<const ViewBox> boxes, Vec2 point);

}  // namespace velmoran::modules::network

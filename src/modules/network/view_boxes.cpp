#include "modules/network/view_boxes.h"

#include <cmath>

#include "core/ecs/join.h"

namespace velmoran::modules::network {

std::vector<ViewBox> collect_client_view_boxes(const ecs::Storage<NetworkComponent>& networks,
                                               const ecs::Storage<TransformComponent>& transforms, float margin) {
  std::vector<ViewBox> boxes;
  ecs::join(networks, transforms).each([&](const NetworkComponent& network, const TransformComponent& transform) {
    if (boxes.empty()) boxes.reserve(4);
    const Vec2 at = transform.position.get();
    const float w = network.viewport.width;
    const float h = network.viewport.height;
    boxes.push_back({(at.x - w) - margin, (at.y - h) - margin, (at.x + w) + margin, (at.y + h) + margin});
  });
  return boxes;
}

bool view_boxes_contain(std::span<const ViewBox> boxes, Vec2 point) {
  if (std::isnan(point.x) || std::isnan(point.y)) return !boxes.empty();
  for (const ViewBox& box : boxes) {
    if (box.min_x <= point.x && point.x <= box.max_x && box.min_y <= point.y && point.y <= box.max_y) return true;
  }
  return false;
}

}  // namespace velmoran::modules::network

// The keep-out boxes around clients: their size from position, view and
// margin, which entities get one, their order, and the point test.
#include "modules/network/view_boxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/ecs/world.h"

namespace velmoran::modules::network {
namespace view_boxes_cases {

struct ClientWorld {
  ecs::World world;

  ClientWorld() {
    world.register_component<NetworkComponent>();
    world.register_component<TransformComponent>();
  }

  // An entity with a network component (with that view, when given) and a
  // transform (at that position, when given).
  ecs::Entity add(std::optional<Vec2> at, std::optional<Viewport> view = Viewport{}) {
    const ecs::Entity e = world.create_entity();
    if (view) {
      NetworkComponent network;
      network.viewport = *view;
      world.insert(e, std::move(network));
    }
    if (at) {
      TransformComponent transform;
      transform.position.set(*at);
      world.insert(e, transform);
    }
    return e;
  }

  std::vector<ViewBox> boxes(float margin = kRecoveryViewMargin) {
    return collect_client_view_boxes(world.read<NetworkComponent>(), world.read<TransformComponent>(), margin);
  }
};

void expect_box(const ViewBox& box, ViewBox want) {
  EXPECT_EQ(box.min_x, want.min_x);
  EXPECT_EQ(box.min_y, want.min_y);
  EXPECT_EQ(box.max_x, want.max_x);
  EXPECT_EQ(box.max_y, want.max_y);
}

TEST(ClientViewBoxes, WholeViewOnEachSidePlusTheMargin) {
  struct Case {
    Vec2 at;
    Viewport view;
    float margin;
    ViewBox want;
  };
  const Case cases[] = {
      {{100, 50}, {}, kRecoveryViewMargin, {73, 23, 127, 77}},
      {{100, 50}, {40, 20}, kRecoveryViewMargin, {57, 27, 143, 73}},
      {{-5, 0}, {10, 4}, 0.0f, {-15, -4, 5, 4}},
  };
  for (const Case& c : cases) {
    ClientWorld w;
    w.add(c.at, c.view);
    const auto boxes = w.boxes(c.margin);
    ASSERT_EQ(boxes.size(), 1u);
    expect_box(boxes[0], c.want);
  }
}

TEST(ClientViewBoxes, OnlyEntitiesWithBothComponentsInIndexOrder) {
  ClientWorld w;
  EXPECT_TRUE(w.boxes().empty());
  EXPECT_EQ(w.boxes().capacity(), 0u);  // nothing allocated without clients

  w.add(std::nullopt);                  // a client without a position
  w.add(Vec2{1000, 1000}, std::nullopt);  // a positioned entity that is no client
  w.add(Vec2{100, 50});
  w.add(Vec2{110, 50});  // overlaps the first box
  const auto boxes = w.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].min_x, 73.0f);
  EXPECT_EQ(boxes[1].min_x, 83.0f);
}

TEST(ClientViewBoxes, PointTestIncludesTheEdgesAndRejectsNonNumbers) {
  ClientWorld w;
  w.add(Vec2{100, 50});
  const auto boxes = w.boxes();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Vec2 point;
    bool inside;
  };
  const Case cases[] = {
      {{127, 50}, true},  {{127.5f, 50}, false}, {{73, 23}, true},    {{100, 77.01f}, false},
      {{100, 50}, true},  {{nan, 50}, true},     {{1000, nan}, true}, {{0, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view_boxes_contain(boxes, c.point), c.inside) << c.point.x << ", " << c.point.y;
  }
  EXPECT_FALSE(view_boxes_contain({}, {nan, nan}));  // no client keeps nothing out
}

}  // namespace view_boxes_cases
}  // namespace velmoran::modules::network

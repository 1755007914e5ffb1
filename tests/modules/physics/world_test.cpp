#include "modules/physics/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "modules/tiled/map_objects.h"
#include "modules/tiled/tilemap.h"

namespace velmoran::modules::physics {
namespace world_cases {

const CollisionGroups kDefault = collision_groups_for(CollisionGroupKind::DefaultGroup);
const CollisionGroups kItems = collision_groups_for(CollisionGroupKind::ItemsGroup);
const CollisionGroups kStatic = collision_groups_for(CollisionGroupKind::StaticGroup);

BodyHandle add_static(PhysicsWorld& w, Vec2 at, CollisionShape shape, CollisionGroups groups = kStatic,
                      bool sensor = false, float angle = 0) {
  const auto b = w.insert_body({.position = at, .angle = angle, .status = BodyStatus::Static});
  w.attach_collider(b, {std::move(shape), {}, groups, sensor});
  return b;
}

BodyHandle add_ball(PhysicsWorld& w, Vec2 at, Vec2 velocity = {}, float radius = 0.5f, float mass = 1.0f) {
  const auto b = w.insert_body({.position = at, .mass = mass, .linear_velocity = velocity});
  w.attach_collider(b, {CollisionShape::circle(radius), {}, kDefault, false});
  return b;
}

TEST(PhysicsWorld, RectangleColliderTurnedByNinetyDegrees) {
  const float q = std::numbers::pi_v<float> / 2;
  struct Case {
    float angle;
    Vec2 point;
    bool inside;
  };
  const Case cases[] = {
      {0, {1.5f, 0}, true}, {0, {0, 1.5f}, false}, {q, {1.5f, 0}, false}, {q, {0, 1.5f}, true}, {-q, {0, -1.5f}, true},
  };
  for (const auto& c : cases) {
    PhysicsWorld w;
    const auto body = add_static(w, {0, 0}, CollisionShape::rectangle(2, 0.5f), kStatic, false, c.angle);
    std::vector<ColliderHandle> hits;
    w.query_point(c.point, {}, hits);
    EXPECT_EQ(hits.size(), c.inside ? 1u : 0u) << "angle " << c.angle << " point " << c.point.x << "," << c.point.y;
    const auto info = w.collider(w.colliders_of(body)[0]);
    ASSERT_TRUE(info);
    const float half_w = c.angle == 0 ? 2.0f : 0.5f;
    EXPECT_NEAR(info->aabb.max.x, half_w, 1e-5);
  }
}

TEST(PhysicsWorld, RayCastReturnsEveryHitNearestFirstWithGroupFiltering) {
  PhysicsWorld w;
  const auto near = add_static(w, {5, 0}, CollisionShape::circle(1));
  const auto item = add_static(w, {10, 0}, CollisionShape::circle(1), kItems);
  const auto far = add_static(w, {15, 0}, CollisionShape::circle(1));
  const auto sensor = add_static(w, {20, 0}, CollisionShape::circle(1), kStatic, true);

  struct Case {
    const char* what;
    Vec2 origin;
    float max_toi;
    QueryFilter filter;
    std::vector<BodyHandle> bodies;
    std::vector<float> tois;
  };
  const Case cases[] = {
      {"all groups", {0, 0}, 100, {}, {near, item, far, sensor}, {4, 9, 14, 19}},
      {"default groups skip items", {0, 0}, 100, {kDefault, true}, {near, far, sensor}, {4, 14, 19}},
      {"without sensors", {0, 0}, 100, {kQueryAllGroups, false}, {near, item, far}, {4, 9, 14}},
      {"cut by length", {0, 0}, 10, {}, {near, item}, {4, 9}},
      {"from inside the first", {5, 0}, 100, {}, {near, item, far, sensor}, {0, 4, 9, 14}},
  };
  for (const auto& c : cases) {
    std::vector<RayHit> hits;
    w.cast_ray(c.origin, {1, 0}, c.max_toi, c.filter, hits);
    ASSERT_EQ(hits.size(), c.bodies.size()) << c.what;
    for (std::size_t i = 0; i < hits.size(); ++i) {
      EXPECT_EQ(hits[i].body, c.bodies[i]) << c.what << " #" << i;
      EXPECT_NEAR(hits[i].toi, c.tois[i], 1e-4) << c.what << " #" << i;
    }
  }
  std::vector<RayHit> hits;
  w.cast_ray({0, 0}, {2, 0}, 5, {}, hits);  // direction not of unit length
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].toi, 2.0f, 1e-4);
  EXPECT_NEAR(hits[0].point.x, 4.0f, 1e-4);
  hits.clear();
  w.cast_ray({0, 0}, {0, 0}, 5, {}, hits);
  EXPECT_TRUE(hits.empty());
}

// A circle swept along a segment meets what lies on its way or at either
// end, by the filter's groups; a collider made of several pieces counts once.
TEST(PhysicsWorld, ASweptCircleMeetsWhatLiesAlongItsWay) {
  PhysicsWorld w;
  const auto wall = add_static(w, {5, 0}, CollisionShape::rectangle(0.5f, 3));  // x 4.5 to 5.5, y -3 to 3
  const auto item = add_static(w, {0, 5}, CollisionShape::circle(1), kItems);
  const auto sensor = add_static(w, {0, -5}, CollisionShape::circle(1), kStatic, true);
  std::vector<Vec2> ring;
  for (int i = 0; i < 12; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * i / 12;
    ring.push_back({20 + 3 * std::cos(a), 3 * std::sin(a)});
  }
  const auto many = w.insert_body({.status = BodyStatus::Static});
  w.attach_collider(many, {*CollisionShape::convex_hull(ring), {}, kStatic, false});

  struct Case {
    const char* what;
    Vec2 from, to;
    float radius;
    QueryFilter filter;
    std::vector<BodyHandle> met;
  };
  const Case cases[] = {
      {"stops short of the wall", {0, 0}, {3.9f, 0}, 0.5f, {}, {}},
      {"ends touching the wall", {0, 0}, {4.0f, 0}, 0.5f, {}, {wall}},
      {"crosses the wall", {0, 0}, {10, 0}, 0.5f, {}, {wall}},
      {"a point crosses it too", {0, 0}, {10, 0}, 0.0f, {}, {wall}},
      {"passes above the wall", {2, 3.6f}, {8, 3.6f}, 0.5f, {}, {}},
      {"grazes the wall's top", {2, 3.4f}, {8, 3.4f}, 0.5f, {}, {wall}},
      {"starts in the item", {0, 4.2f}, {0, 3.5f}, 0.5f, {}, {item}},
      {"default groups skip items", {0, 4.2f}, {0, 3.5f}, 0.5f, {kDefault, true}, {}},
      {"through the sensor", {0, -2}, {0, -8}, 0.5f, {}, {sensor}},
      {"without sensors", {0, -2}, {0, -8}, 0.5f, {kQueryAllGroups, false}, {}},
      {"standing still in the wall", {5, 0}, {5, 0}, 0.0f, {}, {wall}},
      {"through a polygon of several pieces", {10, 0.1f}, {30, 0.1f}, 0.5f, {}, {many}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ColliderHandle> met;
    ASSERT_TRUE(w.sweep_circle(c.from, c.to, c.radius, c.filter, met));
    std::vector<BodyHandle> bodies;
    for (ColliderHandle h : met) bodies.push_back(w.collider(h)->body);
    EXPECT_EQ(bodies, c.met);
  }

  const float nan = std::nanf("");
  std::vector<ColliderHandle> met;
  EXPECT_FALSE(w.sweep_circle({nan, 0}, {10, 0}, 0.5f, {}, met));
  EXPECT_FALSE(w.sweep_circle({0, 0}, {10, 0}, -0.5f, {}, met));
  EXPECT_FALSE(w.sweep_circle({0, 0}, {10, 0}, std::numeric_limits<float>::infinity(), {}, met));
  EXPECT_TRUE(met.empty());
}

TEST(PhysicsWorld, SensorReportsEnterAndLeaveOnce) {
  PhysicsWorld w;
  const auto sensor = add_static(w, {0, 0}, CollisionShape::rectangle(1, 1), kDefault, true);
  const ColliderHandle sensor_collider = w.colliders_of(sensor)[0];
  const auto ball = add_ball(w, {-3, 0}, {20, 0}, 0.25f);

  int entered = 0, left = 0, ticks_inside = 0;
  for (int tick = 0; tick < 12; ++tick) {
    w.clear_events();
    w.step(0.05f);
    for (const auto& e : w.proximity_events()) {
      EXPECT_TRUE((e.body_a == sensor && e.body_b == ball) || (e.body_a == ball && e.body_b == sensor));
      (e.intersecting ? entered : left)++;
    }
    std::vector<ColliderHandle> near;
    w.colliders_in_proximity(sensor_collider, near);
    if (!near.empty()) {
      ++ticks_inside;
      EXPECT_EQ(w.collider(near[0])->body, ball);
    }
    EXPECT_TRUE(w.contact_events().empty()) << "a sensor never makes a solid contact";
  }
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(left, 1);
  EXPECT_GT(ticks_inside, 0);
  EXPECT_GT(w.body(ball)->position.x, 3.0f) << "the sensor did not block the ball";
}

TEST(PhysicsWorld, SensorGroupsDecideWhatItNotices) {
  struct Case {
    CollisionGroupKind sensor_kind;
    bool notices_default_ball;
  };
  const Case cases[] = {{CollisionGroupKind::DefaultGroup, true},
                        {CollisionGroupKind::ZeroGroup, false},
                        {CollisionGroupKind::ItemsGroup, false}};
  for (const auto& c : cases) {
    PhysicsWorld w;
    add_static(w, {0, 0}, CollisionShape::rectangle(1, 1), collision_groups_for(c.sensor_kind), true);
    add_ball(w, {0, 0});
    w.step(0.05f);
    EXPECT_EQ(!w.proximity_events().empty(), c.notices_default_ball) << collision_group_kind_name(c.sensor_kind);
  }
}

TEST(PhysicsWorld, RemovingABodyEndsItsContactsAndRetiresItsHandles) {
  PhysicsWorld w;
  const auto a = add_ball(w, {0, 0});
  const auto b = add_ball(w, {0.8f, 0});
  w.step(0.05f);
  ASSERT_EQ(w.contact_events().size(), 1u);
  const ColliderHandle ca = w.colliders_of(a)[0];
  w.clear_events();

  EXPECT_TRUE(w.remove_body(a));
  ASSERT_EQ(w.contact_events().size(), 1u);
  EXPECT_FALSE(w.contact_events()[0].started);
  EXPECT_FALSE(w.contains(a));
  EXPECT_FALSE(w.contains(ca));
  EXPECT_FALSE(w.remove_body(a));
  EXPECT_FALSE(w.body(a).has_value());
  EXPECT_TRUE(w.colliders_of(a).empty());
  EXPECT_FALSE(w.set_linear_velocity(a, {1, 0}));

  const auto reused = add_ball(w, {5, 5});
  EXPECT_EQ(reused.index, a.index) << "slots are reused";
  EXPECT_NE(reused, a);
  EXPECT_FALSE(w.contains(a));
  EXPECT_EQ(w.body_count(), 2u);
  EXPECT_EQ(w.collider_count(), 2u);
  EXPECT_TRUE(w.contains(b));
}

// Static bodies share one engine body until one is moved, turned or made
// dynamic; what touched it must neither see a stop and a start on the way
// nor miss a stop where it no longer touches.
TEST(PhysicsWorld, MovingAStaticBodyKeepsItsTouchesUnbroken) {
  struct Case {
    const char* what;
    Vec2 move_to;          // the wall's new place; the ball rests at (0, 0)
    bool remove_wall;      // removed before the next step instead
    int stops;             // stop events after the move and the next step
  };
  const Case cases[] = {
      {"moved a little, still touching", {0.85f, 0.05f}, false, 0},
      {"moved away", {10.0f, 0.0f}, false, 1},
      {"moved, then removed", {0.85f, 0.0f}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhysicsWorld w;
    const auto ball = add_ball(w, {0, 0});
    const auto wall = add_static(w, {0.9f, 0}, CollisionShape::rectangle(0.5f, 0.5f), kDefault, false, 0.3f);
    ASSERT_TRUE(w.step(0.05f));
    ASSERT_EQ(w.contact_events().size(), 1u);
    ASSERT_TRUE(w.contact_events()[0].started);
    const auto before = w.body(wall);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->status, BodyStatus::Static);
    EXPECT_NEAR(before->angle, 0.3f, 1e-6f);
    EXPECT_EQ(before->world_center, (Vec2{0.9f, 0}));
    w.clear_events();

    ASSERT_TRUE(w.set_position(wall, c.move_to, 0.0f));
    EXPECT_TRUE(w.contact_events().empty()) << "no stop while the touch may go on";
    EXPECT_EQ(w.body(wall)->position, c.move_to);
    if (c.remove_wall) { ASSERT_TRUE(w.remove_body(wall)); }
    ASSERT_TRUE(w.step(0.05f));
    int stops = 0, starts = 0;
    for (const auto& e : w.contact_events()) (e.started ? starts : stops) += 1;
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(stops, c.stops);
    if (!c.remove_wall) {
      std::vector<ColliderHandle> touching;
      w.colliders_in_contact(w.colliders_of(ball)[0], touching);
      EXPECT_EQ(touching.size(), c.stops == 0 ? 1u : 0u);
    }
    EXPECT_TRUE(w.contains(ball));
  }
}

// Making a touched static body dynamic ends its touches at once and the next
// step starts them again, whether the body still shares the ground with the
// map's other static bodies or has a body of its own since it was moved.
TEST(PhysicsWorld, MakingATouchedStaticBodyDynamicEndsAndRestartsItsTouches) {
  for (const bool moved_first : {false, true}) {
    SCOPED_TRACE(moved_first ? "moved before" : "never moved");
    PhysicsWorld w;
    add_ball(w, {0, 0});
    // Edge to edge: the two stay touching once both can move.
    const auto wall = add_static(w, {1.0f, 0}, CollisionShape::rectangle(0.5f, 0.5f), kDefault);
    if (moved_first) { ASSERT_TRUE(w.set_position(wall, {1.0f, 0}, 0.0f)); }
    ASSERT_TRUE(w.step(0.05f));
    ASSERT_EQ(w.contact_events().size(), 1u);
    ASSERT_TRUE(w.contact_events()[0].started);
    w.clear_events();

    ASSERT_TRUE(w.set_status(wall, BodyStatus::Dynamic));
    ASSERT_EQ(w.contact_events().size(), 1u);
    EXPECT_FALSE(w.contact_events()[0].started);
    w.clear_events();
    // The engine pairs a body of its own again a step later than new fixtures.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.step(0.05f));
    ASSERT_EQ(w.contact_events().size(), 1u);
    EXPECT_TRUE(w.contact_events()[0].started);
  }
}

// Static colliders reach the broad phase in batches; one removed before its
// batch is made must never appear, and the slot it leaves is made once.
TEST(PhysicsWorld, StaticColliderRemovedBeforeAnyStepIsNeverFound) {
  PhysicsWorld w;
  const auto first = add_static(w, {0, 0}, CollisionShape::circle(1.0f));
  const auto gone = add_static(w, {0, 0}, CollisionShape::circle(1.0f));
  ASSERT_TRUE(w.remove_body(first));
  ASSERT_TRUE(w.remove_body(gone));
  const auto kept = add_static(w, {10, 0}, CollisionShape::circle(1.0f));
  EXPECT_EQ(kept.index, gone.index) << "the slot is reused";
  std::vector<ColliderHandle> found;
  w.query_aabb({{-2, -2}, {2, 2}}, {}, found);
  EXPECT_TRUE(found.empty());
  w.query_aabb({{8, -2}, {12, 2}}, {}, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], w.colliders_of(kept)[0]);
  const auto ball = add_ball(w, {10, 1.2f}, {0, -1});
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(w.step(0.05f));
  int starts = 0;
  for (const auto& e : w.contact_events()) starts += e.started;
  EXPECT_EQ(starts, 1) << "one contact with the kept wall";
  EXPECT_TRUE(w.contains(ball));
}

TEST(PhysicsWorld, FastBodiesTravelTheirWholeDistancePerStep) {
  // The engine alone would stop a body at 2 units per step.
  for (float speed : {10.0f, 100.0f, 250.0f}) {
    PhysicsWorld w;
    const auto b = add_ball(w, {0, 0}, {speed, 0});
    w.step(0.05f);
    EXPECT_NEAR(w.body(b)->position.x, speed * 0.05f, 1e-3) << speed;
  }
}

TEST(PhysicsWorld, MassZeroBodyIsNotPushedAndStillStopsOthers) {
  PhysicsWorld w;
  const auto rock = add_ball(w, {0, 0}, {}, 0.5f, 0.0f);
  const auto ball = add_ball(w, {-2, 0}, {10, 0}, 0.5f, 1.0f);
  for (int i = 0; i < 10; ++i) w.step(0.05f);
  EXPECT_NEAR(w.body(rock)->position.x, 0.0f, 1e-3);
  EXPECT_LT(w.body(ball)->position.x, -0.9f);
}

TEST(PhysicsWorld, ContactRestitutionIsTheAverageOfBothMaterials) {
  PhysicsWorld w;
  const auto wall = w.insert_body({.position = {2, 0}, .status = BodyStatus::Static});
  w.attach_collider(wall, {CollisionShape::rectangle(0.5f, 5), {.restitution = 0.0f, .friction = 0}, kStatic, false});
  const auto ball = w.insert_body({.position = {0, 0}, .linear_velocity = {10, 0}});
  w.attach_collider(ball, {CollisionShape::circle(0.5f), {.restitution = 1.0f, .friction = 0}, kDefault, false});
  for (int i = 0; i < 10; ++i) w.step(0.05f);
  EXPECT_NEAR(w.body(ball)->linear_velocity.x, -5.0f, 0.2f);
}

TEST(PhysicsWorld, StatusChangeKeepsTheGivenMass) {
  PhysicsWorld w;
  const auto heavy = add_ball(w, {0, 0}, {}, 0.5f, 0.0f);
  w.set_status(heavy, BodyStatus::Static);
  EXPECT_EQ(w.body(heavy)->status, BodyStatus::Static);
  w.set_status(heavy, BodyStatus::Dynamic);
  add_ball(w, {-2, 0}, {10, 0});
  for (int i = 0; i < 10; ++i) w.step(0.05f);
  EXPECT_NEAR(w.body(heavy)->position.x, 0.0f, 1e-3);
}

TEST(PhysicsWorld, PolygonOfManyVerticesIsOneCollider) {
  std::vector<Vec2> ring;
  for (int i = 0; i < 12; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * i / 12;
    ring.push_back({3 * std::cos(a), 3 * std::sin(a)});
  }
  auto hull = CollisionShape::convex_hull(ring);
  ASSERT_TRUE(hull);
  ASSERT_EQ(hull->vertices().size(), 12u);

  PhysicsWorld w;
  const auto poly = w.insert_body({.position = {0, 0}, .status = BodyStatus::Static});
  w.attach_collider(poly, {*hull, {}, kStatic, false});
  // A ball over the centre overlaps several pieces of the fan at once.
  const auto ball = add_ball(w, {0, 0}, {}, 1.0f);
  w.step(0.05f);
  EXPECT_EQ(w.contact_events().size(), 1u);

  std::vector<ColliderHandle> found;
  w.query_aabb({{-1, -1}, {1, 1}}, {}, found);
  EXPECT_EQ(found.size(), 2u);  // polygon once, ball once

  std::vector<RayHit> hits;
  w.cast_ray({-10, 0.1f}, {1, 0}, 20, {}, hits);
  ASSERT_GE(hits.size(), 1u);
  EXPECT_EQ(hits[0].body, poly);
  EXPECT_NEAR(hits[0].toi, 7.0f, 0.05f);
  EXPECT_EQ(std::count_if(hits.begin(), hits.end(), [&](const RayHit& h) { return h.body == poly; }), 1);

  w.clear_events();
  w.remove_body(ball);
  EXPECT_EQ(w.contact_events().size(), 1u);
}

TEST(PhysicsWorld, AabbQueryUsesTheTightBoxEdgesIncluded) {
  PhysicsWorld w;
  add_static(w, {1, 1}, CollisionShape::rectangle(1, 1));
  add_static(w, {10, 10}, CollisionShape::rectangle(1, 1), kStatic, true);
  struct Case {
    Aabb box;
    QueryFilter filter;
    std::size_t found;
  };
  const Case cases[] = {
      {{{2, 0}, {3, 1}}, {}, 1},                          // touches the right edge
      {{{2.05f, 0}, {3, 1}}, {}, 0},                      // inside the engine's margin, outside the shape
      {{{-5, -5}, {20, 20}}, {}, 2},                      // both
      {{{-5, -5}, {20, 20}}, {kQueryAllGroups, false}, 1},  // sensors left out
      {{{-5, -5}, {20, 20}}, {kItems, true}, 2},          // items see static colliders
      {{{-5, -5}, {20, 20}}, {collision_groups_for(CollisionGroupKind::ZeroGroup), true}, 0},
  };
  for (const auto& c : cases) {
    std::vector<ColliderHandle> out;
    w.query_aabb(c.box, c.filter, out);
    EXPECT_EQ(out.size(), c.found) << c.box.min.x << "," << c.box.min.y;
  }
}

// What a static sensor (a fire) overlaps on other bodies, static ones
// included, which no step ever reports: exact shapes, each collider once,
// never itself, and only the groups the filter sees.
TEST(PhysicsWorld, OverlapQueryFindsStaticBodiesTheStepNeverPairs) {
  PhysicsWorld w;
  const auto fire = add_static(w, {0, 0}, CollisionShape::rectangle(0.5f, 0.5f),
                               collision_groups_for(CollisionGroupKind::GroundGroup), true);
  const auto barrel = add_static(w, {0.9f, 0}, CollisionShape::circle(0.5f));      // reaches 0.4
  const auto corner = add_static(w, {0.9f, 0.9f}, CollisionShape::circle(0.5f));  // box overlaps, shape not
  add_static(w, {1.2f, 0}, CollisionShape::circle(0.5f));                            // 0.2 away
  const auto item = add_static(w, {0, -0.5f}, CollisionShape::circle(0.3f), kItems);  // groups the filter leaves out
  const auto walker = add_ball(w, {-0.6f, 0}, {}, 0.3f);
  // A polygon of more vertices than one engine piece holds, reaching 0.1 into the sensor.
  std::vector<Vec2> outline;
  for (int i = 0; i < 12; ++i) {
    const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 12.0f;
    outline.push_back({1.2f * std::cos(a), 1.2f * std::sin(a)});
  }
  const auto ring = CollisionShape::convex_hull(outline);
  ASSERT_TRUE(ring);
  ASSERT_EQ(ring->vertices().size(), 12u);
  const auto big = w.insert_body({.position = {0, 1.6f}, .status = BodyStatus::Static});
  w.attach_collider(big, {*ring, {}, kStatic, false});
  w.step(0.05f);

  std::vector<ColliderHandle> found;
  const QueryFilter ground{collision_groups_for(CollisionGroupKind::GroundGroup), true};
  w.query_overlapping(w.colliders_of(fire)[0], ground, found);
  std::vector<BodyHandle> bodies;
  for (const ColliderHandle c : found) bodies.push_back(w.collider_body(c)->body);
  std::sort(bodies.begin(), bodies.end(), [](BodyHandle a, BodyHandle b) { return a.index < b.index; });
  EXPECT_EQ(bodies, (std::vector<BodyHandle>{barrel, walker, big}));
  EXPECT_EQ(std::count(bodies.begin(), bodies.end(), corner), 0);
  EXPECT_EQ(std::count(bodies.begin(), bodies.end(), item), 0);

  found.clear();
  w.query_overlapping(ColliderHandle{}, {}, found);
  EXPECT_TRUE(found.empty()) << "a handle that names nothing";
}

// Bodies that stood still for a while are still seen: by a sensor or wall built over
// them, when teleported into a sensor or a wall, and when carried across a
// sensor by a new position every tick (an attached child).
TEST(PhysicsWorld, RestingBodiesAreStillSeenBySensorsAndWalls) {
  enum class Move { SensorBuiltOver, WallBuiltOver, TeleportedIntoSensor, TeleportedIntoWall, CarriedAcrossSensor };
  struct Case {
    const char* what;
    Move move;
  };
  const Case cases[] = {
      {"sensor built over a resting body", Move::SensorBuiltOver},
      {"wall built over a resting body (a door closing)", Move::WallBuiltOver},
      {"resting body teleported into a sensor", Move::TeleportedIntoSensor},
      {"resting body teleported into a wall", Move::TeleportedIntoWall},
      {"resting body carried across a sensor", Move::CarriedAcrossSensor},
  };
  for (const Case& c : cases) {
    PhysicsWorld w;
    const auto ball = add_ball(w, {0, 0}, {}, 0.5f);
    for (int tick = 0; tick < 60; ++tick) w.step(0.05f);  // three seconds at rest
    w.clear_events();

    BodyHandle watched;
    switch (c.move) {
      case Move::SensorBuiltOver:
        watched = add_static(w, {0, 0}, CollisionShape::rectangle(2, 2), kDefault, true);
        w.step(0.05f);
        break;
      case Move::WallBuiltOver:
        watched = add_static(w, {0.8f, 0}, CollisionShape::rectangle(0.5f, 2));
        for (int tick = 0; tick < 10; ++tick) w.step(0.05f);
        EXPECT_LT(w.body(ball)->position.x, -0.15f) << c.what << ": the wall pushed the ball out";
        break;
      case Move::TeleportedIntoSensor:
        watched = add_static(w, {10, 0}, CollisionShape::rectangle(1, 1), kDefault, true);
        w.step(0.05f);
        ASSERT_TRUE(w.set_position(ball, {10, 0}, 0)) << c.what;
        w.step(0.05f);
        break;
      case Move::TeleportedIntoWall:
        watched = add_static(w, {10, 0}, CollisionShape::rectangle(1, 1));
        w.step(0.05f);
        ASSERT_TRUE(w.set_position(ball, {11.2f, 0}, 0)) << c.what;  // half inside the wall's edge
        for (int tick = 0; tick < 10; ++tick) w.step(0.05f);
        EXPECT_GT(w.body(ball)->position.x, 11.45f) << c.what << ": the wall pushed the ball out";
        break;
      case Move::CarriedAcrossSensor:
        watched = add_static(w, {5, 0}, CollisionShape::rectangle(0.5f, 0.5f), kDefault, true);
        for (int tick = 1; tick <= 20; ++tick) {
          ASSERT_TRUE(w.set_position(ball, {0.5f * static_cast<float>(tick), 0}, 0)) << c.what;
          w.step(0.05f);
        }
        break;
    }
    bool seen = false;
    for (const auto& e : w.proximity_events()) seen |= (e.body_a == watched || e.body_b == watched) && e.intersecting;
    for (const auto& e : w.contact_events()) seen |= (e.body_a == watched || e.body_b == watched) && e.started;
    EXPECT_TRUE(seen) << c.what;
  }
}

// The engine stops the process on numbers that are not finite; the world
// refuses them before they reach it and leaves everything as it was.
TEST(PhysicsWorld, ValuesTheEngineCannotTakeAreRefused) {
  struct BodyCase {
    const char* what;
    BodyDesc desc;
  };
  const BodyCase bodies[] = {
      {"position nan", {.position = {NAN, 0}}},
      {"position inf", {.position = {0, -INFINITY}}},
      {"angle nan", {.angle = NAN}},
      {"velocity nan", {.linear_velocity = {0, NAN}}},
      {"angular velocity inf", {.angular_velocity = INFINITY}},
      {"mass nan", {.mass = NAN}},
  };
  for (const BodyCase& c : bodies) {
    PhysicsWorld w;
    EXPECT_EQ(w.insert_body(c.desc), BodyHandle{}) << c.what;
    EXPECT_EQ(w.body_count(), 0u) << c.what;
    EXPECT_TRUE(w.step(0.05f)) << c.what;
  }

  struct ShapeCase {
    const char* what;
    CollisionShape shape;
  };
  const ShapeCase shapes[] = {
      {"radius nan", CollisionShape::circle(NAN)},
      {"radius inf", CollisionShape::circle(INFINITY)},
      {"half width nan", CollisionShape::rectangle(NAN, 1)},
      {"half height inf", CollisionShape::rectangle(1, INFINITY)},
  };
  for (const ShapeCase& c : shapes) {
    PhysicsWorld w;
    const auto body = w.insert_body({.position = {0, 0}});
    EXPECT_EQ(w.attach_collider(body, {c.shape, {}, kDefault, false}), ColliderHandle{}) << c.what;
    EXPECT_EQ(w.collider_count(), 0u) << c.what;
    EXPECT_TRUE(w.colliders_of(body).empty()) << c.what;
    w.step(0.05f);
  }

  PhysicsWorld w;
  const auto ball = add_ball(w, {1, 2}, {3, 0});
  EXPECT_FALSE(w.set_position(ball, {NAN, 0}, 0));
  EXPECT_FALSE(w.set_position(ball, {0, 0}, INFINITY));
  EXPECT_FALSE(w.set_linear_velocity(ball, {INFINITY, 0}));
  EXPECT_FALSE(w.set_angular_velocity(ball, NAN));
  EXPECT_FALSE(w.step(NAN));
  EXPECT_FALSE(w.step(INFINITY));
  const BodyState s = *w.body(ball);
  EXPECT_EQ(s.position, (Vec2{1, 2}));
  EXPECT_EQ(s.linear_velocity, (Vec2{3, 0}));
  EXPECT_EQ(s.angular_velocity, 0.0f);
  EXPECT_TRUE(w.step(0.05f));
  EXPECT_NEAR(w.body(ball)->position.x, 1.15f, 1e-4);
}

// The map loader turns a collider object into an engine shape through the
// object's collider shape and the convex hull; a nearly flat polygon of ten
// points stops there, with the unsupported-shape refusal the loader reports.
TEST(PhysicsWorld, FlatMapPolygonNeverReachesTheEngine) {
  auto map = tiled::load_tiled_map("fixtures/maps/collider_flat_polygon.tmx");
  ASSERT_TRUE(map) << map.error();
  ASSERT_EQ(map->objects.size(), 1u);
  auto shape = tiled::object_collider_shape(map->objects[0]);
  ASSERT_TRUE(shape) << shape.error();
  ASSERT_EQ(shape->hull.size(), 10u);
  std::vector<Vec2> points;
  for (const tiled::GeoPoint& p : shape->hull) points.push_back({p.x, p.y});
  const auto collision = CollisionShape::convex_hull(points);
  if (collision) {
    PhysicsWorld w;
    const auto body = w.insert_body({.position = {0, 0}, .status = BodyStatus::Static, .mass = 0});
    EXPECT_EQ(w.attach_collider(body, {*collision, {}, kStatic, false}), ColliderHandle{});
  }
  EXPECT_FALSE(collision.has_value());
}

TEST(PhysicsWorld, NegativeStepIsRefused) {
  PhysicsWorld w;
  const auto b = add_ball(w, {0, 0}, {1, 0});
  EXPECT_FALSE(w.step(-0.05f));
  EXPECT_EQ(w.body(b)->position.x, 0.0f);
  EXPECT_TRUE(w.step(0.0f));
  EXPECT_EQ(w.body(b)->position.x, 0.0f);
}

}  // namespace world_cases
}  // namespace velmoran::modules::physics

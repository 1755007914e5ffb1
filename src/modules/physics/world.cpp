#include "modules/physics/world.h"

#include <box2d/box2d.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <string>
#include <unordered_map>

#include "utils/log.h"

namespace velmoran::modules::physics {
namespace {

constexpr const char* kLogTarget = "velmoran::modules::physics";

// Box2D cannot give a dynamic body infinite mass; this one is heavy enough
// that contacts move it by nothing measurable, yet it is still kept out of walls.
constexpr float kImmovableMass = 1e9f;
// Shapes thinner than the engine's slop would be degenerate.
constexpr float kMinExtent = b2_linearSlop;
// Box2D clamps a body's travel per step to b2_maxTranslation; faster bodies
// get the step split so they still cover their full distance.
constexpr float kSafeTravelPerStep = 0.9f * b2_maxTranslation;
constexpr int kMaxSubSteps = 8;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Up to this many dynamic bodies, waking what a body overlaps tests them one
// by one rather than querying the broad phase's tree.
constexpr std::size_t kFewDynamicBodies = 64;

static_assert(kMaxPieceVertices == b2_maxPolygonVertices);

b2Vec2 to_b2(Vec2 v) { return {v.x, v.y}; }
Vec2 from_b2(const b2Vec2& v) { return {v.x, v.y}; }

constexpr std::uint32_t kNotDynamic = 0xFFFFFFFFu;

// Tag of the ground body's user data: it stands for no slot.
constexpr std::uintptr_t kGroundTag = ~std::uintptr_t{0};

}  // namespace

// Outside the file's unnamed namespace: PhysicsWorld::Impl holds the slots.
namespace world_slots {

struct BodySlot {
  b2Body* body = nullptr;
  std::uint64_t generation = 1;
  float mass = 1.0f;
  std::vector<ColliderHandle> colliders;
  // Where the body stands in Impl::dynamic_bodies, while it is dynamic.
  std::uint32_t dynamic_at = kNotDynamic;
  // A static body kept as fixtures of the shared ground body (`body` is the
  // ground), with what the engine would hold for a body of its own: its
  // placement and the velocities it was made with (a static body keeps
  // them, though nothing moves it).
  bool on_ground = false;
  b2Transform ground_xf;
  float ground_angle = 0.0f;
  b2Vec2 ground_velocity{0.0f, 0.0f};
  float ground_spin = 0.0f;
  bool ground_bullet = false;
};

struct ColliderSlot {
  std::vector<b2Fixture*> fixtures;  // more than one only for polygons of many vertices
  std::uint64_t generation = 1;
  BodyHandle body;
  CollisionGroups groups;
  bool is_sensor = false;
  std::optional<CollisionShape> shape;
  PhysicsMaterial material;
  // A collider of the ground whose fixtures are still to be made.
  bool pending = false;
};

}  // namespace world_slots

namespace {

using world_slots::BodySlot;
using world_slots::ColliderSlot;

std::size_t fixture_collider(const b2Fixture* f) {
  return static_cast<std::size_t>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

std::uint64_t next_instance() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

// The engine's polygon from one convex piece (counter-clockwise, welded, of
// positive area, as CollisionShape::convex_hull makes them), filled in
// directly: b2PolygonShape::Set recomputes the hull in floats and stops the
// process on a piece it finds too thin.
b2PolygonShape piece_polygon(std::span<const Vec2> piece) {
  b2PolygonShape poly;
  const std::size_t n = piece.size();
  poly.m_count = static_cast<int32>(n);
  for (std::size_t i = 0; i < n; ++i) {
    poly.m_vertices[i] = to_b2(piece[i]);
    poly.m_normals[i] = b2Cross(to_b2(piece[(i + 1) % n]) - to_b2(piece[i]), 1.0f);
    poly.m_normals[i].Normalize();
  }
  // Centroid of the fan of triangles about the first vertex.
  const double ox = piece[0].x, oy = piece[0].y;
  double area2 = 0.0, cx = 0.0, cy = 0.0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double ax = piece[i].x - ox, ay = piece[i].y - oy;
    const double bx = piece[i + 1].x - ox, by = piece[i + 1].y - oy;
    const double w = ax * by - ay * bx;
    area2 += w;
    cx += (ax + bx) * w;
    cy += (ay + by) * w;
  }
  poly.m_centroid.Set(static_cast<float>(ox + cx / (3.0 * area2)), static_cast<float>(oy + cy / (3.0 * area2)));
  return poly;
}

// Moves a polygon made at the origin to its place in the world.
void place_polygon(b2PolygonShape& poly, const b2Transform& xf) {
  for (int32 i = 0; i < poly.m_count; ++i) {
    poly.m_vertices[i] = b2Mul(xf, poly.m_vertices[i]);
    poly.m_normals[i] = b2Mul(xf.q, poly.m_normals[i]);
  }
  poly.m_centroid = b2Mul(xf, poly.m_centroid);
}

// The place of a point on a Z-order curve over the plane, at an eighth of a
// unit, for sorting colliders so that near ones come together.
std::uint64_t curve_key(Vec2 p) {
  constexpr double kOffset = 1 << 20;
  constexpr double kTop = (1 << 21) - 1;
  const auto cell = [&](float v) {
    const double c = std::isfinite(v) ? std::floor(static_cast<double>(v) * 8.0) + kOffset : 0.0;
    return static_cast<std::uint64_t>(std::clamp(c, 0.0, kTop));
  };
  const std::uint64_t x = cell(p.x), y = cell(p.y);
  std::uint64_t key = 0;
  for (int bit = 0; bit < 21; ++bit) {
    key |= ((x >> bit) & 1u) << (2 * bit);
    key |= ((y >> bit) & 1u) << (2 * bit + 1);
  }
  return key;
}

void place_box(b2PolygonShape& box, float hx, float hy, const b2Transform& xf) {
  box.SetAsBox(hx, hy);
  place_polygon(box, xf);
}

}  // namespace

struct PhysicsWorld::Impl : b2ContactFilter, b2ContactListener {
  b2World world{b2Vec2(0.0f, 0.0f)};
  std::vector<BodySlot> bodies;
  std::vector<std::uint32_t> free_bodies;
  std::vector<ColliderSlot> colliders;
  std::vector<std::uint32_t> free_colliders;
  std::size_t live_bodies = 0;
  // The dynamic bodies, in no order: the map's thousands of static bodies
  // are never walked by a step.
  std::vector<b2Body*> dynamic_bodies;
  // Something changed that a step must see (a collider, a placement, a
  // removal): until it has, a world without dynamic bodies still steps.
  bool unstepped_changes = true;
  // The static bodies' fixtures, in world coordinates: the engine walks its
  // list of bodies several times a step, so the map's thousands of static
  // bodies are fixtures of this one body until something moves one of them
  // or makes it dynamic, which gives it a body of its own (promote).
  b2Body* ground = nullptr;
  // Touching pairs whose contact a promotion ended and the next step starts
  // again: no stop and no start is reported for them, and a stop only if the
  // step does not find them touching (or a collider of theirs is removed).
  struct CarriedTouch {
    bool proximity = false;
    ColliderHandle collider_a;
    BodyHandle body_a;
    ColliderHandle collider_b;
    BodyHandle body_b;
  };
  std::unordered_map<std::uint64_t, CarriedTouch> carried_touches;
  // Colliders of the ground whose fixtures are made at the next flush.
  std::vector<std::uint32_t> pending_ground;
  bool promoting = false;
  std::size_t live_colliders = 0;
  std::vector<ContactEvent> contact_events;
  std::vector<ProximityEvent> proximity_events;
  // Touching fixture pairs per collider pair, kept only for colliders made of
  // several fixtures, so such a pair reports one start and one stop.
  std::unordered_map<std::uint64_t, int> multi_fixture_touches;
  std::uint64_t proximity_version = 0;
  const std::uint64_t instance = next_instance();

  Impl() {
    world.SetContactFilter(this);
    world.SetContactListener(this);
    // Bodies that rest for a while fall asleep and cost nearly nothing per
    // step (bench/physics: 5000 resting bodies take 0.3 ms a tick asleep,
    // 2.4 ms awake). A sleeping body's contacts are not updated, so
    // whatever puts a body or shape somewhere new wakes what it overlaps
    // (wake_overlapping).
    world.SetAllowSleeping(true);
  }

  // Wakes the body and every dynamic body whose fixtures overlap one of its
  // own: a teleported body, a body carried by its parent, a new sensor or
  // wall over a resting player, a body that turned static or dynamic.
  void wake_overlapping(BodySlot& s) {
    s.body->SetAwake(true);  // static bodies ignore it
    struct Waker : b2QueryCallback {
      bool ReportFixture(b2Fixture* f) override {
        b2Body* other = f->GetBody();
        if (other->GetType() != b2_staticBody && !other->IsAwake()) other->SetAwake(true);
        return true;
      }
    } waker;
    // Only sleeping dynamic bodies are woken. While there are few dynamic
    // bodies, their fixtures' boxes are tested one by one, without walking a
    // tree that holds every static collider of the map. The tree keeps each
    // box with a margin (wider still for a body that was moving when it was
    // last placed); the test widens the fixture's box by that margin, so a
    // body at rest is woken where the tree would have found it. A body
    // woken or not outside touching distance changes nothing but its sleep.
    const bool few = dynamic_bodies.size() <= kFewDynamicBodies;
    if (!few) flush_ground();
    for (const ColliderHandle h : s.colliders) {
      const ColliderSlot& c = colliders[h.index];
      if (c.pending) {
        // Its fixtures are not made yet: the boxes of its shapes where they will be.
        for_each_shape(c, &s.ground_xf, [&](const b2Shape& shape) {
          for (int32 child = 0; child < shape.GetChildCount(); ++child) {
            b2AABB box;
            shape.ComputeAABB(&box, b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)), child);
            wake_sleepers_overlapping(box);
          }
        });
        continue;
      }
      for (b2Fixture* f : c.fixtures) {
        for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
          b2AABB box;
          f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), child);
          if (few) {
            wake_sleepers_overlapping(box);
          } else {
            world.QueryAABB(&waker, box);
          }
        }
      }
    }
  }

  void wake_sleepers_overlapping(const b2AABB& box) {
    for (b2Body* other : dynamic_bodies) {
      if (other->IsAwake()) continue;
      for (b2Fixture* f = other->GetFixtureList(); f != nullptr && !other->IsAwake(); f = f->GetNext()) {
        for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
          b2AABB fat = f->GetAABB(child);
          fat.lowerBound -= b2Vec2(b2_aabbExtension, b2_aabbExtension);
          fat.upperBound += b2Vec2(b2_aabbExtension, b2_aabbExtension);
          if (b2TestOverlap(fat, box)) {
            other->SetAwake(true);
            break;
          }
        }
      }
    }
  }

  b2Body* ground_body() {
    if (ground == nullptr) {
      b2BodyDef def;
      def.type = b2_staticBody;
      def.userData.pointer = kGroundTag;
      ground = world.CreateBody(&def);
    }
    return ground;
  }

  // The body's placement: its own, or the one kept for a ground body.
  const b2Transform& transform_of(const BodySlot& s) const {
    return s.on_ground ? s.ground_xf : s.body->GetTransform();
  }

  // Calls `use` with each engine shape of the collider. With `world_xf`
  // the shapes are placed by it (fixtures of the ground body); without,
  // they sit at the body's origin.
  template <class F>
  void for_each_shape(const ColliderSlot& c, const b2Transform* world_xf, F&& use) const {
    const CollisionShape& shape = *c.shape;
    switch (shape.kind()) {
      case ShapeKind::Circle: {
        b2CircleShape circle;
        circle.m_radius = std::max(shape.radius(), kMinExtent);
        if (world_xf != nullptr) circle.m_p = world_xf->p;
        use(static_cast<const b2Shape&>(circle));
        break;
      }
      case ShapeKind::Rectangle: {
        b2PolygonShape box;
        const float hx = std::max(shape.half_extents().x, kMinExtent);
        const float hy = std::max(shape.half_extents().y, kMinExtent);
        if (world_xf != nullptr) {
          place_box(box, hx, hy, *world_xf);
        } else {
          box.SetAsBox(hx, hy);
        }
        use(static_cast<const b2Shape&>(box));
        break;
      }
      case ShapeKind::ConvexPolygon: {
        // A hull of more vertices than the engine allows is a fan of pieces.
        for (const auto& piece : shape.pieces()) {
          b2PolygonShape poly = piece_polygon(piece);
          if (world_xf != nullptr) place_polygon(poly, *world_xf);
          use(static_cast<const b2Shape&>(poly));
        }
        break;
      }
    }
  }

  // Makes the collider's fixtures on `b` (see for_each_shape).
  void create_fixtures(std::size_t index, b2Body* b, const b2Transform* world_xf) {
    ColliderSlot& c = colliders[index];
    b2FixtureDef fd;
    fd.friction = c.material.friction;
    fd.restitution = c.material.restitution;
    fd.density = 0.0f;  // mass comes from the body description alone
    fd.isSensor = c.is_sensor;
    fd.userData.pointer = index;
    for_each_shape(c, world_xf, [&](const b2Shape& shape) {
      fd.shape = &shape;
      c.fixtures.push_back(b->CreateFixture(&fd));
    });
    c.pending = false;
  }

  // The ground's fixtures are made in batches, in the order of a curve that
  // keeps near colliders near each other: the broad phase's tree grows from
  // the order of insertion, and the map's colliders in the order of its file
  // make a tree whose every query costs fifteen times as much (load map:
  // 10 us against 0.7 us for a player-sized box).
  void flush_ground() {
    if (pending_ground.empty()) return;
    struct Order {
      std::uint64_t key;
      std::uint32_t collider;
    };
    std::vector<Order> order;
    order.reserve(pending_ground.size());
    for (const std::uint32_t index : pending_ground) {
      const ColliderSlot& c = colliders[index];
      if (!c.pending) continue;  // removed, or made already
      const Aabb box = collider_aabb(c);
      order.push_back({curve_key((box.min + box.max) * 0.5f), index});
    }
    pending_ground.clear();
    std::stable_sort(order.begin(), order.end(), [](const Order& a, const Order& b) { return a.key < b.key; });
    for (const Order& o : order) {
      if (!colliders[o.collider].pending) continue;  // a reused slot listed twice
      const BodySlot& owner = bodies[colliders[o.collider].body.index];
      create_fixtures(o.collider, owner.body, &owner.ground_xf);
    }
  }

  // Gives a static body held by the ground a body of its own, at the same
  // place and with the same colliders, before it is moved or turned dynamic.
  // With `carry` its touches are held over to the next step, as a body of
  // its own keeps them when it is moved; without, they end at once, as the
  // engine ends them when a body changes its type.
  void promote(BodySlot& s, std::size_t index, bool carry) {
    flush_ground();
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = s.ground_xf.p;
    def.angle = s.ground_angle;
    def.linearVelocity = s.ground_velocity;
    def.angularVelocity = s.ground_spin;
    def.fixedRotation = true;
    def.bullet = s.ground_bullet;
    def.userData.pointer = index;
    b2Body* own = world.CreateBody(&def);
    promoting = carry;
    for (const ColliderHandle h : s.colliders) {
      ColliderSlot& c = colliders[h.index];
      for (b2Fixture* f : c.fixtures) ground->DestroyFixture(f);
      c.fixtures.clear();
      create_fixtures(h.index, own, nullptr);
    }
    promoting = false;
    s.body = own;
    s.on_ground = false;
  }

  // Reports the stops held back for the pairs still carried: those the last
  // step did not find touching again, or those of `only` colliders.
  void release_carried(const std::vector<ColliderHandle>* only) {
    for (auto it = carried_touches.begin(); it != carried_touches.end();) {
      const CarriedTouch& t = it->second;
      if (only != nullptr && std::find(only->begin(), only->end(), t.collider_a) == only->end() &&
          std::find(only->begin(), only->end(), t.collider_b) == only->end()) {
        ++it;
        continue;
      }
      if (t.proximity) {
        proximity_events.push_back({t.collider_a, t.body_a, t.collider_b, t.body_b, false});
        ++proximity_version;
      } else {
        contact_events.push_back({t.collider_a, t.body_a, t.collider_b, t.body_b, false});
      }
      it = carried_touches.erase(it);
    }
  }

  // Keeps `dynamic_bodies` in step with the body's type.
  void track_type(BodySlot& s) {
    const bool dynamic = s.body->GetType() == b2_dynamicBody;
    if (dynamic == (s.dynamic_at != kNotDynamic)) return;
    if (dynamic) {
      s.dynamic_at = static_cast<std::uint32_t>(dynamic_bodies.size());
      dynamic_bodies.push_back(s.body);
      return;
    }
    untrack(s);
  }
  void untrack(BodySlot& s) {
    if (s.dynamic_at == kNotDynamic) return;
    b2Body* last = dynamic_bodies.back();
    dynamic_bodies[s.dynamic_at] = last;
    bodies[last->GetUserData().pointer].dynamic_at = s.dynamic_at;
    dynamic_bodies.pop_back();
    s.dynamic_at = kNotDynamic;
  }

  BodySlot* body_slot(BodyHandle h) {
    if (h.index >= bodies.size()) return nullptr;
    BodySlot& s = bodies[h.index];
    return (s.body != nullptr && s.generation == h.generation) ? &s : nullptr;
  }
  const BodySlot* body_slot(BodyHandle h) const { return const_cast<Impl*>(this)->body_slot(h); }
  ColliderSlot* collider_slot(ColliderHandle h) {
    if (h.index >= colliders.size()) return nullptr;
    ColliderSlot& s = colliders[h.index];
    return (s.shape.has_value() && s.generation == h.generation) ? &s : nullptr;
  }
  const ColliderSlot* collider_slot(ColliderHandle h) const { return const_cast<Impl*>(this)->collider_slot(h); }

  ColliderHandle handle_of(std::size_t collider_index) const {
    return {collider_index, colliders[collider_index].generation};
  }

  // --- b2ContactFilter
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    return groups_interact(colliders[fixture_collider(a)].groups, colliders[fixture_collider(b)].groups);
  }

  // --- b2ContactListener
  void BeginContact(b2Contact* c) override { on_touch(c, true); }
  void EndContact(b2Contact* c) override { on_touch(c, false); }

  void on_touch(b2Contact* c, bool started) {
    const std::size_t ia = fixture_collider(c->GetFixtureA());
    const std::size_t ib = fixture_collider(c->GetFixtureB());
    const ColliderSlot& a = colliders[ia];
    const ColliderSlot& b = colliders[ib];
    if (started && !a.is_sensor && !b.is_sensor) {
      c->SetFriction((a.material.friction + b.material.friction) * 0.5f);
      c->SetRestitution((a.material.restitution + b.material.restitution) * 0.5f);
    }
    if (a.fixtures.size() > 1 || b.fixtures.size() > 1) {
      const std::uint64_t key = (static_cast<std::uint64_t>(std::min(ia, ib)) << 32) | std::max(ia, ib);
      int& n = multi_fixture_touches[key];
      n += started ? 1 : -1;
      const bool edge = started ? n == 1 : n == 0;
      if (n <= 0) multi_fixture_touches.erase(key);
      if (!edge) return;
    }
    const ColliderHandle ha = handle_of(ia);
    const ColliderHandle hb = handle_of(ib);
    const std::uint64_t pair = (static_cast<std::uint64_t>(std::min(ia, ib)) << 32) | std::max(ia, ib);
    if (promoting && !started) {
      carried_touches.insert_or_assign(pair, CarriedTouch{a.is_sensor || b.is_sensor, ha, a.body, hb, b.body});
      return;
    }
    if (started && !carried_touches.empty() && carried_touches.erase(pair) > 0) return;
    if (a.is_sensor || b.is_sensor) {
      proximity_events.push_back({ha, a.body, hb, b.body, started});
      ++proximity_version;
    } else {
      contact_events.push_back({ha, a.body, hb, b.body, started});
    }
  }

  bool passes(const ColliderSlot& s, const QueryFilter& f) const {
    return (f.include_sensors || !s.is_sensor) && groups_interact(f.groups, s.groups);
  }

  Aabb collider_aabb(const ColliderSlot& s) const {
    const b2Transform& xf = transform_of(bodies[s.body.index]);
    return s.shape->aabb(from_b2(xf.p), xf.q.GetAngle());
  }

  void apply_mass(BodySlot& s) {
    if (s.body->GetType() != b2_dynamicBody) return;
    b2MassData md;
    md.mass = s.mass > 0.0f ? s.mass : kImmovableMass;
    md.center = b2Vec2(0.0f, 0.0f);
    if (!s.colliders.empty()) {
      if (const ColliderSlot* c = collider_slot(s.colliders.front())) md.center = to_b2(c->shape->centroid());
    }
    md.I = 0.0f;
    s.body->SetMassData(&md);
  }

  struct AabbCollector : b2QueryCallback {
    const Impl* m;
    const QueryFilter* filter;
    const Aabb* box;
    const Vec2* point;  // set for point queries
    std::vector<ColliderHandle>* out;
    std::size_t first;

    bool ReportFixture(b2Fixture* f) override {
      const std::size_t i = fixture_collider(f);
      const ColliderSlot& s = m->colliders[i];
      if (!m->passes(s, *filter)) return true;
      if (point != nullptr) {
        if (!f->TestPoint(to_b2(*point))) return true;
      } else if (!m->collider_aabb(s).overlaps(*box)) {
        return true;
      }
      const ColliderHandle h = m->handle_of(i);
      if (s.fixtures.size() > 1 &&
          std::find(out->begin() + static_cast<std::ptrdiff_t>(first), out->end(), h) != out->end()) {
        return true;
      }
      out->push_back(h);
      return true;
    }
  };

  struct RayCollector : b2RayCastCallback {
    const Impl* m;
    const QueryFilter* filter;
    float max_toi;
    std::vector<RayHit>* out;
    std::size_t first;

    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
      const std::size_t i = fixture_collider(f);
      const ColliderSlot& s = m->colliders[i];
      if (!m->passes(s, *filter)) return -1.0f;
      out->push_back({m->handle_of(i), s.body, fraction * max_toi, from_b2(point), from_b2(normal)});
      return 1.0f;  // keep the full ray: every hit is wanted
    }
  };

  // Keeps the colliders whose shape lies within the sweep's reach of its
  // segment (a point or two), each once.
  struct SweepCollector : b2QueryCallback {
    const Impl* m;
    const QueryFilter* filter;
    const b2DistanceProxy* sweep;
    std::vector<ColliderHandle>* out;
    std::size_t first;

    bool ReportFixture(b2Fixture* f) override {
      const std::size_t i = fixture_collider(f);
      const ColliderSlot& s = m->colliders[i];
      if (!m->passes(s, *filter)) return true;
      const ColliderHandle h = m->handle_of(i);
      if (std::find(out->begin() + static_cast<std::ptrdiff_t>(first), out->end(), h) != out->end()) return true;
      const b2Shape* shape = f->GetShape();
      for (int32 child = 0; child < shape->GetChildCount(); ++child) {
        b2DistanceInput input;
        input.proxyA = *sweep;
        input.proxyB.Set(shape, child);
        input.transformA.SetIdentity();
        input.transformB = f->GetBody()->GetTransform();
        input.useRadii = true;
        b2SimplexCache cache;
        cache.count = 0;
        b2DistanceOutput gap;
        b2Distance(&gap, &cache, &input);
        // With the radii counted the engine gives 0 for shapes that touch or overlap.
        if (gap.distance <= 0.0f) {
          out->push_back(h);
          break;
        }
      }
      return true;
    }
  };

  void touching(ColliderHandle h, bool with_sensor, std::vector<ColliderHandle>& out) {
    flush_ground();
    const ColliderSlot* s = collider_slot(h);
    if (s == nullptr) return;
    const std::size_t self = h.index;
    const std::size_t first = out.size();
    for (const b2ContactEdge* e = s->fixtures.front()->GetBody()->GetContactList(); e != nullptr; e = e->next) {
      const b2Contact* c = e->contact;
      if (!c->IsTouching()) continue;
      const std::size_t ia = fixture_collider(c->GetFixtureA());
      const std::size_t ib = fixture_collider(c->GetFixtureB());
      std::size_t other;
      if (ia == self) {
        other = ib;
      } else if (ib == self) {
        other = ia;
      } else {
        continue;
      }
      const bool sensor_pair = s->is_sensor || colliders[other].is_sensor;
      if (sensor_pair != with_sensor) continue;
      const ColliderHandle oh = handle_of(other);
      if (std::find(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), oh) == out.end()) out.push_back(oh);
    }
  }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

std::optional<std::string> body_fault(const BodyDesc& desc) {
  if (auto fault = placement_fault(desc.position, desc.angle)) return fault;
  if (auto fault = velocity_fault(desc.linear_velocity)) return fault;
  if (auto fault = angular_velocity_fault(desc.angular_velocity)) return fault;
  if (!std::isfinite(desc.mass)) return fmt::format("mass {} is not finite", desc.mass);
  return std::nullopt;
}

std::optional<std::string> shape_fault(const CollisionShape& shape) {
  switch (shape.kind()) {
    case ShapeKind::Circle:
      if (!std::isfinite(shape.radius())) return fmt::format("shape: circle radius {} is not finite", shape.radius());
      break;
    case ShapeKind::Rectangle:
      if (!finite(shape.half_extents())) {
        return fmt::format("shape: rectangle half extents ({}, {}) are not finite", shape.half_extents().x,
                           shape.half_extents().y);
      }
      break;
    case ShapeKind::ConvexPolygon:
      break;  // convex_hull made only pieces the engine takes
  }
  return std::nullopt;
}

std::optional<std::string> placement_fault(Vec2 position, float angle) {
  if (!finite(position)) return fmt::format("position ({}, {}) is not finite", position.x, position.y);
  if (!std::isfinite(angle)) return fmt::format("angle {} is not finite", angle);
  return std::nullopt;
}

std::optional<std::string> velocity_fault(Vec2 velocity) {
  if (!finite(velocity)) return fmt::format("linear velocity ({}, {}) is not finite", velocity.x, velocity.y);
  return std::nullopt;
}

std::optional<std::string> angular_velocity_fault(float velocity) {
  if (!std::isfinite(velocity)) return fmt::format("angular velocity {} is not finite", velocity);
  return std::nullopt;
}

BodyHandle PhysicsWorld::insert_body(const BodyDesc& desc) {
  if (body_fault(desc)) return {};
  Impl& m = *impl_;
  b2BodyDef def;
  def.type = desc.status == BodyStatus::Static ? b2_staticBody : b2_dynamicBody;
  def.position = to_b2(desc.position);
  def.angle = desc.angle;
  def.linearVelocity = to_b2(desc.linear_velocity);
  def.angularVelocity = desc.angular_velocity;
  def.fixedRotation = true;  // zero angular inertia: contacts never turn a body
  def.bullet = desc.ccd;
  std::uint32_t index;
  if (!m.free_bodies.empty()) {
    index = m.free_bodies.back();
    m.free_bodies.pop_back();
  } else {
    index = static_cast<std::uint32_t>(m.bodies.size());
    m.bodies.emplace_back();
  }
  BodySlot& s = m.bodies[index];
  s.mass = desc.mass;
  s.colliders.clear();
  if (def.type == b2_staticBody) {
    s.body = m.ground_body();
    s.on_ground = true;
    s.ground_xf.Set(def.position, def.angle);
    s.ground_angle = def.angle;
    s.ground_velocity = def.linearVelocity;
    s.ground_spin = def.angularVelocity;
    s.ground_bullet = def.bullet;
  } else {
    s.body = m.world.CreateBody(&def);
    s.on_ground = false;
    s.body->GetUserData().pointer = index;
  }
  m.apply_mass(s);
  m.track_type(s);
  m.unstepped_changes = true;
  ++m.live_bodies;
  return {index, s.generation};
}

ColliderHandle PhysicsWorld::attach_collider(BodyHandle body, const ColliderDesc& desc) {
  Impl& m = *impl_;
  if (m.body_slot(body) == nullptr || shape_fault(desc.shape)) return {};
  std::uint32_t index;
  if (!m.free_colliders.empty()) {
    index = m.free_colliders.back();
    m.free_colliders.pop_back();
  } else {
    index = static_cast<std::uint32_t>(m.colliders.size());
    m.colliders.emplace_back();
  }
  {
    ColliderSlot& c = m.colliders[index];
    c.body = body;
    c.groups = desc.groups;
    c.is_sensor = desc.is_sensor;
    c.shape = desc.shape;
    c.material = desc.material;
  }

  BodySlot& owner = m.bodies[body.index];
  if (owner.on_ground) {
    m.colliders[index].pending = true;
    m.pending_ground.push_back(index);
  } else {
    m.create_fixtures(index, owner.body, nullptr);
  }
  ColliderSlot& c = m.colliders[index];
  BodySlot& bs = m.bodies[body.index];
  const ColliderHandle handle{index, c.generation};
  bs.colliders.push_back(handle);
  if (bs.colliders.size() == 1) m.apply_mass(bs);
  ++m.live_colliders;
  m.unstepped_changes = true;
  m.wake_overlapping(bs);
  return handle;
}

bool PhysicsWorld::remove_body(BodyHandle body) {
  Impl& m = *impl_;
  BodySlot* s = m.body_slot(body);
  if (s == nullptr) return false;
  // Destroying the body reports the end of its touching pairs while the
  // collider slots still describe them.
  m.untrack(*s);
  m.unstepped_changes = true;
  if (s->on_ground) {
    for (const ColliderHandle ch : s->colliders) {
      ColliderSlot& c = m.colliders[ch.index];
      c.pending = false;
      for (b2Fixture* f : c.fixtures) m.ground->DestroyFixture(f);
    }
  } else {
    m.world.DestroyBody(s->body);
  }
  s = &m.bodies[body.index];
  if (!m.carried_touches.empty()) m.release_carried(&s->colliders);
  for (ColliderHandle ch : s->colliders) {
    ColliderSlot& c = m.colliders[ch.index];
    c.fixtures.clear();
    c.shape.reset();
    ++c.generation;
    m.free_colliders.push_back(static_cast<std::uint32_t>(ch.index));
    --m.live_colliders;
  }
  s->colliders.clear();
  s->body = nullptr;
  s->on_ground = false;
  ++s->generation;
  m.free_bodies.push_back(static_cast<std::uint32_t>(body.index));
  --m.live_bodies;
  // Events of this step may name the colliders that are gone now.
  ++m.proximity_version;
  return true;
}

bool PhysicsWorld::contains(BodyHandle body) const { return impl_->body_slot(body) != nullptr; }
bool PhysicsWorld::contains(ColliderHandle collider) const { return impl_->collider_slot(collider) != nullptr; }

std::optional<BodyState> PhysicsWorld::body(BodyHandle body) const {
  const BodySlot* s = impl_->body_slot(body);
  if (s == nullptr) return std::nullopt;
  BodyState st;
  if (s->on_ground) {
    st.position = from_b2(s->ground_xf.p);
    st.angle = s->ground_xf.q.GetAngle();
    st.linear_velocity = from_b2(s->ground_velocity);
    st.angular_velocity = s->ground_spin;
    st.status = BodyStatus::Static;
    st.world_center = st.position;
    st.mass = s->mass;
    st.awake = true;
    return st;
  }
  const b2Body* b = s->body;
  st.position = from_b2(b->GetPosition());
  st.angle = b->GetTransform().q.GetAngle();
  st.linear_velocity = from_b2(b->GetLinearVelocity());
  st.angular_velocity = b->GetAngularVelocity();
  st.status = b->GetType() == b2_staticBody ? BodyStatus::Static : BodyStatus::Dynamic;
  st.world_center = from_b2(b->GetWorldCenter());
  st.mass = s->mass;
  st.awake = b->GetType() == b2_staticBody || b->IsAwake();
  return st;
}

void PhysicsWorld::awake_dynamic_bodies(std::vector<BodyHandle>& out) const {
  for (const b2Body* b : impl_->dynamic_bodies) {
    if (!b->IsAwake()) continue;
    const auto index = static_cast<std::size_t>(const_cast<b2Body*>(b)->GetUserData().pointer);
    out.push_back({index, impl_->bodies[index].generation});
  }
}

std::span<const ColliderHandle> PhysicsWorld::colliders_of(BodyHandle body) const {
  const BodySlot* s = impl_->body_slot(body);
  if (s == nullptr) return {};
  return s->colliders;
}

std::optional<ColliderInfo> PhysicsWorld::collider(ColliderHandle collider) const {
  const ColliderSlot* s = impl_->collider_slot(collider);
  if (s == nullptr) return std::nullopt;
  return ColliderInfo{s->body, s->groups, s->is_sensor, impl_->collider_aabb(*s)};
}

std::optional<ColliderBody> PhysicsWorld::collider_body(ColliderHandle collider) const {
  const ColliderSlot* s = impl_->collider_slot(collider);
  if (s == nullptr) return std::nullopt;
  return ColliderBody{s->body, s->is_sensor};
}

bool PhysicsWorld::set_position(BodyHandle body, Vec2 position, float angle) {
  BodySlot* s = impl_->body_slot(body);
  if (s == nullptr || placement_fault(position, angle)) return false;
  if (s->on_ground) impl_->promote(*s, body.index, true);
  s->body->SetTransform(to_b2(position), angle);
  impl_->unstepped_changes = true;
  impl_->wake_overlapping(*s);
  return true;
}

bool PhysicsWorld::set_linear_velocity(BodyHandle body, Vec2 velocity) {
  BodySlot* s = impl_->body_slot(body);
  if (s == nullptr || !finite(velocity)) return false;
  if (s->on_ground) return true;  // the engine ignores it on a static body
  s->body->SetLinearVelocity(to_b2(velocity));
  return true;
}

bool PhysicsWorld::set_angular_velocity(BodyHandle body, float velocity) {
  BodySlot* s = impl_->body_slot(body);
  if (s == nullptr || !std::isfinite(velocity)) return false;
  if (s->on_ground) return true;  // the engine ignores it on a static body
  s->body->SetAngularVelocity(velocity);
  return true;
}

bool PhysicsWorld::set_status(BodyHandle body, BodyStatus status) {
  BodySlot* s = impl_->body_slot(body);
  if (s == nullptr) return false;
  const b2BodyType type = status == BodyStatus::Static ? b2_staticBody : b2_dynamicBody;
  if (s->body->GetType() == type) return true;
  if (s->on_ground) impl_->promote(*s, body.index, false);
  s->body->SetType(type);  // resets mass data from densities, which we do not use
  impl_->apply_mass(*s);
  impl_->track_type(*s);
  impl_->unstepped_changes = true;
  impl_->wake_overlapping(*s);
  return true;
}

bool PhysicsWorld::wake(BodyHandle body) {
  BodySlot* s = impl_->body_slot(body);
  if (s == nullptr) return false;
  s->body->SetAwake(true);
  return true;
}

bool PhysicsWorld::turn_about_center(BodyHandle body, float angle) {
  BodySlot* s = impl_->body_slot(body);
  if (s == nullptr || !std::isfinite(angle)) return false;
  if (s->on_ground) {
    // A static body turns about its origin (its centre of mass).
    const float turned = s->ground_xf.q.GetAngle() + angle;
    if (placement_fault(from_b2(s->ground_xf.p), turned)) return false;
    impl_->promote(*s, body.index, true);
  }
  b2Body* b = s->body;
  const float turned = b->GetTransform().q.GetAngle() + angle;
  const b2Vec2 origin = b->GetWorldCenter() - b2Mul(b2Rot(turned), b->GetLocalCenter());
  if (placement_fault(from_b2(origin), turned)) return false;
  b->SetTransform(origin, turned);
  impl_->unstepped_changes = true;
  // As after any placement: the turned body and what it now overlaps are
  // awake, so the next step finds what it touches.
  impl_->wake_overlapping(*s);
  return true;
}

bool PhysicsWorld::step(float dt) {
  if (!std::isfinite(dt)) {
    VLOG_ERROR(kLogTarget, "The time-stepping length {} is not finite.", dt);
    return false;
  }
  if (dt < 0.0f) {
    VLOG_ERROR(kLogTarget, "The time-stepping length cannot be negative.");
    return false;
  }
  Impl& m = *impl_;
  // Static bodies alone never touch, move or wake: the step would change
  // nothing once it has seen the last change.
  if (m.dynamic_bodies.empty() && !m.unstepped_changes) return true;
  m.flush_ground();
  m.unstepped_changes = false;
  float fastest = 0.0f;
  for (const b2Body* b : m.dynamic_bodies) {
    if (!b->IsAwake()) continue;
    fastest = std::max(fastest, b->GetLinearVelocity().LengthSquared());
  }
  fastest = std::sqrt(fastest);
  int steps = 1;
  if (fastest * dt > kSafeTravelPerStep) {
    steps = std::min(kMaxSubSteps, static_cast<int>(std::ceil(fastest * dt / kSafeTravelPerStep)));
  }
  const float h = dt / static_cast<float>(steps);
  for (int i = 0; i < steps; ++i) m.world.Step(h, kVelocityIterations, kPositionIterations);
  if (!m.carried_touches.empty()) m.release_carried(nullptr);
  return true;
}

const std::vector<ContactEvent>& PhysicsWorld::contact_events() const { return impl_->contact_events; }
const std::vector<ProximityEvent>& PhysicsWorld::proximity_events() const { return impl_->proximity_events; }
std::uint64_t PhysicsWorld::proximity_version() const { return impl_->proximity_version; }
std::uint64_t PhysicsWorld::instance() const { return impl_->instance; }
void PhysicsWorld::clear_events() {
  impl_->contact_events.clear();
  impl_->proximity_events.clear();
  ++impl_->proximity_version;
}

void PhysicsWorld::colliders_in_contact(ColliderHandle collider, std::vector<ColliderHandle>& out) const {
  impl_->touching(collider, false, out);
}

void PhysicsWorld::colliders_in_proximity(ColliderHandle collider, std::vector<ColliderHandle>& out) const {
  impl_->touching(collider, true, out);
}

void PhysicsWorld::query_aabb(const Aabb& box, const QueryFilter& filter, std::vector<ColliderHandle>& out) const {
  impl_->flush_ground();
  Impl::AabbCollector cb;
  cb.m = impl_.get();
  cb.filter = &filter;
  cb.box = &box;
  cb.point = nullptr;
  cb.out = &out;
  cb.first = out.size();
  b2AABB b;
  b.lowerBound = to_b2(box.min);
  b.upperBound = to_b2(box.max);
  impl_->world.QueryAABB(&cb, b);
}

void PhysicsWorld::query_point(Vec2 point, const QueryFilter& filter, std::vector<ColliderHandle>& out) const {
  impl_->flush_ground();
  Impl::AabbCollector cb;
  const Aabb box{point, point};
  cb.m = impl_.get();
  cb.filter = &filter;
  cb.box = &box;
  cb.point = &point;
  cb.out = &out;
  cb.first = out.size();
  b2AABB b;
  b.lowerBound = to_b2(point);
  b.upperBound = to_b2(point);
  impl_->world.QueryAABB(&cb, b);
}

void PhysicsWorld::query_overlapping(ColliderHandle collider, const QueryFilter& filter,
                                     std::vector<ColliderHandle>& out) const {
  impl_->flush_ground();
  const ColliderSlot* self = impl_->collider_slot(collider);
  if (self == nullptr) return;
  struct Collector : b2QueryCallback {
    const Impl* m;
    const QueryFilter* filter;
    const b2Fixture* mine;
    int32 child;
    std::size_t self;
    std::vector<ColliderHandle>* out;
    std::size_t first;

    bool ReportFixture(b2Fixture* f) override {
      const std::size_t i = fixture_collider(f);
      if (i == self || !m->passes(m->colliders[i], *filter)) return true;
      const ColliderHandle h = m->handle_of(i);
      if (std::find(out->begin() + static_cast<std::ptrdiff_t>(first), out->end(), h) != out->end()) return true;
      const b2Shape* theirs = f->GetShape();
      for (int32 c = 0; c < theirs->GetChildCount(); ++c) {
        if (b2TestOverlap(mine->GetShape(), child, theirs, c, mine->GetBody()->GetTransform(),
                          f->GetBody()->GetTransform())) {
          out->push_back(h);
          break;
        }
      }
      return true;
    }
  };
  Collector cb;
  cb.m = impl_.get();
  cb.filter = &filter;
  cb.self = collider.index;
  cb.out = &out;
  cb.first = out.size();
  for (const b2Fixture* f : self->fixtures) {
    cb.mine = f;
    for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
      cb.child = child;
      b2AABB box;
      f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), child);
      impl_->world.QueryAABB(&cb, box);
    }
  }
}

void PhysicsWorld::cast_ray(Vec2 origin, Vec2 direction, float max_toi, const QueryFilter& filter,
                            std::vector<RayHit>& out) const {
  impl_->flush_ground();
  const std::size_t first = out.size();
  // The engine does not report a shape to a ray that starts inside it. An
  // actor's own collider holds the origin of its every ray: the list is kept
  // per thread so that such rays allocate nothing.
  thread_local std::vector<ColliderHandle> inside;
  inside.clear();
  query_point(origin, filter, inside);
  for (ColliderHandle h : inside) out.push_back({h, impl_->colliders[h.index].body, 0.0f, origin, {}});

  const Vec2 end = origin + direction * max_toi;
  if (max_toi > 0.0f && (end - origin).length() > 0.0f && std::isfinite(end.x) && std::isfinite(end.y)) {
    Impl::RayCollector cb;
    cb.m = impl_.get();
    cb.filter = &filter;
    cb.max_toi = max_toi;
    cb.out = &out;
    cb.first = first;
    impl_->world.RayCast(&cb, to_b2(origin), to_b2(end));
  }
  const auto begin = out.begin() + static_cast<std::ptrdiff_t>(first);
  // Nearest first, hits at the same distance in the order found. A ray meets
  // a few colliders, and the pass below is quadratic in them already: an
  // insertion sort keeps that order without the buffer a stable sort takes.
  for (auto it = begin; it != out.end(); ++it) {
    RayHit hit = *it;
    auto to = it;
    for (; to != begin && hit.toi < (to - 1)->toi; --to) *to = *(to - 1);
    *to = hit;
  }
  // One hit per collider: the nearest (pieces of one polygon, or a ray from inside).
  auto last = begin;
  for (auto it = begin; it != out.end(); ++it) {
    const bool seen = std::any_of(begin, last, [&](const RayHit& h) { return h.collider == it->collider; });
    if (!seen) *last++ = *it;
  }
  out.erase(last, out.end());
}

bool PhysicsWorld::sweep_circle(Vec2 from, Vec2 to, float radius, const QueryFilter& filter,
                                std::vector<ColliderHandle>& out) const {
  if (!finite(from) || !finite(to) || !std::isfinite(radius) || radius < 0.0f) return false;
  impl_->flush_ground();
  // The segment with the circle's radius around it; one point when the
  // circle does not move.
  const b2Vec2 ends[2] = {to_b2(from), to_b2(to)};
  b2DistanceProxy sweep;
  sweep.Set(ends, from == to ? 1 : 2, radius);

  Impl::SweepCollector cb;
  cb.m = impl_.get();
  cb.filter = &filter;
  cb.sweep = &sweep;
  cb.out = &out;
  cb.first = out.size();
  b2AABB box;
  box.lowerBound.Set(std::min(from.x, to.x) - radius, std::min(from.y, to.y) - radius);
  box.upperBound.Set(std::max(from.x, to.x) + radius, std::max(from.y, to.y) + radius);
  impl_->world.QueryAABB(&cb, box);
  return true;
}

std::size_t PhysicsWorld::body_count() const { return impl_->live_bodies; }
std::size_t PhysicsWorld::collider_count() const { return impl_->live_colliders; }

}  // namespace velmoran::modules::physics

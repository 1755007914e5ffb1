#pragma once
// The 2D rigid-body world behind a small interface of handles and plain
// records. The engine (Box2D) stays inside world.cpp.
//
// There is no gravity: the world is a top-down plane. Bodies never turn from
// contacts (their angular inertia is zero); they turn only when someone sets
// an angular velocity or a position. Whether two colliders touch or notice
// each other follows `groups_interact` on their collision groups.
//
// Contacts and proximities (pairs with a sensor) need at least one dynamic
// body: two static bodies never touch and a static sensor notices only
// dynamic bodies. Static overlaps are found with the area queries instead.
//
// The engine stops the process on a number that is not finite, so every
// value is checked before it reaches the engine and a value it can't take is
// refused: insert_body and attach_collider give a null handle, the setters
// and step false, and nothing changes. The *_fault functions below say why.
//
// Dynamic bodies at rest fall asleep and are skipped by the step until
// something touches them. Setting a position or status, or attaching a
// collider, wakes the body and every body it then overlaps, so sensors and
// walls still see bodies that were resting or are moved by position.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "modules/physics/collision_groups.h"
#include "modules/physics/shape.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::physics {

// A body or collider stays reachable through its handle until it is removed;
// a handle of a removed one never names anything again. {0, 0} names nothing.
struct BodyHandle {
  std::uint64_t index = 0;
  std::uint64_t generation = 0;
  friend constexpr bool operator==(const BodyHandle&, const BodyHandle&) = default;
};

struct ColliderHandle {
  std::uint64_t index = 0;
  std::uint64_t generation = 0;
  friend constexpr bool operator==(const ColliderHandle&, const ColliderHandle&) = default;
};

struct BodyHandleHash {
  std::size_t operator()(const BodyHandle& h) const noexcept {
    return std::hash<std::uint64_t>{}(h.index * 0x9E3779B97F4A7C15ull ^ h.generation);
  }
};
struct ColliderHandleHash {
  std::size_t operator()(const ColliderHandle& h) const noexcept {
    return std::hash<std::uint64_t>{}(h.index * 0x9E3779B97F4A7C15ull ^ h.generation);
  }
};

enum class BodyStatus : std::uint8_t { Static, Dynamic };

struct BodyDesc {
  Vec2 position{};
  float angle = 0.0f;
  BodyStatus status = BodyStatus::Dynamic;
  // A mass of 0 (or less) makes a body that contacts cannot move.
  float mass = 1.0f;
  Vec2 linear_velocity{};
  float angular_velocity = 0.0f;
  // Continuous collision detection against other moving bodies.
  bool ccd = false;
};

struct ColliderDesc {
  CollisionShape shape;
  PhysicsMaterial material{};
  CollisionGroups groups{};
  bool is_sensor = false;
};

struct BodyState {
  Vec2 position{};
  // In (-pi, pi].
  float angle = 0.0f;
  Vec2 linear_velocity{};
  float angular_velocity = 0.0f;
  BodyStatus status = BodyStatus::Dynamic;
  Vec2 world_center{};
  // The mass the body was given; 0 (or less) for one that contacts cannot move.
  float mass = 0.0f;
  // False while the body sleeps (always true for static bodies).
  bool awake = true;
};

struct ColliderInfo {
  BodyHandle body;
  CollisionGroups groups;
  bool is_sensor = false;
  // Of the shape at the body's current place, without any skin.
  Aabb aabb;
};

// The body holding a collider, without the shape's place: what turning an
// event's colliders into entities needs.
struct ColliderBody {
  BodyHandle body;
  bool is_sensor = false;
};

// A pair of colliders that started or stopped touching since the events were
// last cleared. Handles may name removed colliders by the time they are read.
struct ContactEvent {
  ColliderHandle collider_a;
  BodyHandle body_a;
  ColliderHandle collider_b;
  BodyHandle body_b;
  bool started = false;
};

// A pair with at least one sensor that started or stopped overlapping.
struct ProximityEvent {
  ColliderHandle collider_a;
  BodyHandle body_a;
  ColliderHandle collider_b;
  BodyHandle body_b;
  bool intersecting = false;
};

// Which colliders a query sees: those that interact with `groups`.
struct QueryFilter {
  CollisionGroups groups = kQueryAllGroups;
  bool include_sensors = true;
};

struct RayHit {
  ColliderHandle collider;
  BodyHandle body;
  // Distance along the ray in multiples of its direction vector.
  float toi = 0.0f;
  Vec2 point{};
  // Zero for a ray that starts inside the collider.
  Vec2 normal{};
};

// Why the world refuses a value, or nothing when it takes it.
std::optional<std::string> body_fault(const BodyDesc& desc);
std::optional<std::string> shape_fault(const CollisionShape& shape);
std::optional<std::string> placement_fault(Vec2 position, float angle);
std::optional<std::string> velocity_fault(Vec2 velocity);
std::optional<std::string> angular_velocity_fault(float velocity);

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  PhysicsWorld(PhysicsWorld&&) noexcept;
  PhysicsWorld& operator=(PhysicsWorld&&) noexcept;

  // A refused description gives {0, 0}.
  BodyHandle insert_body(const BodyDesc& desc);
  // Attaches a collider at the body's origin; a missing body or a refused
  // shape gives {0, 0}.
  ColliderHandle attach_collider(BodyHandle body, const ColliderDesc& desc);
  // Removes the body with its colliders; pairs that were touching get their
  // stopped events. False when the handle names nothing.
  bool remove_body(BodyHandle body);

  bool contains(BodyHandle body) const;
  bool contains(ColliderHandle collider) const;
  std::optional<BodyState> body(BodyHandle body) const;
  // Appends the handles of the dynamic bodies that are awake, in no order.
  void awake_dynamic_bodies(std::vector<BodyHandle>& out) const;
  std::span<const ColliderHandle> colliders_of(BodyHandle body) const;
  std::optional<ColliderInfo> collider(ColliderHandle collider) const;
  std::optional<ColliderBody> collider_body(ColliderHandle collider) const;

  // False when the body does not exist or the value is refused.
  bool set_position(BodyHandle body, Vec2 position, float angle);
  bool set_linear_velocity(BodyHandle body, Vec2 velocity);
  bool set_angular_velocity(BodyHandle body, float velocity);
  bool set_status(BodyHandle body, BodyStatus status);
  // Brings a sleeping body back into the next step.
  bool wake(BodyHandle body);
  // Turns the body by `angle` radians about its centre of mass: the centre
  // stays in place and the body's origin moves round it. Wakes the body and
  // what it then overlaps, as set_position does. False when the body does
  // not exist or the angle or the turned placement is refused.
  bool turn_about_center(BodyHandle body, float angle);

  // Advances the world by dt seconds. A negative or non-finite dt is refused
  // (logged, false).
  bool step(float dt);

  // Events gathered by steps and removals since the last clear.
  const std::vector<ContactEvent>& contact_events() const;
  const std::vector<ProximityEvent>& proximity_events() const;
  void clear_events();
  // Changes whenever the proximity events, or the colliders they name, may
  // have changed (an event, a clear, a removal): readers that worked something
  // out from the events may reuse it while the number stays the same.
  std::uint64_t proximity_version() const;
  // Different for every world made in this process (kept by a move), so that
  // a reader can tell a replaced world from the one it knew at the same place.
  std::uint64_t instance() const;

  // Colliders touching `collider` now, by solid contact or by overlap with a sensor.
  void colliders_in_contact(ColliderHandle collider, std::vector<ColliderHandle>& out) const;
  void colliders_in_proximity(ColliderHandle collider, std::vector<ColliderHandle>& out) const;

  // Colliders whose bounding box overlaps the box (edges included).
  void query_aabb(const Aabb& box, const QueryFilter& filter, std::vector<ColliderHandle>& out) const;
  // Colliders whose shape contains the point.
  void query_point(Vec2 point, const QueryFilter& filter, std::vector<ColliderHandle>& out) const;
  // Colliders other than `collider` whose shape overlaps (or touches) its
  // shape where both stand now, each once, whatever the status of their
  // bodies: the overlaps of two static bodies, for which the step reports
  // nothing. A handle that names nothing finds nothing.
  void query_overlapping(ColliderHandle collider, const QueryFilter& filter, std::vector<ColliderHandle>& out) const;
  // Every collider the ray from `origin` along `direction` meets within
  // `max_toi`, nearest first; one that holds the origin is met at toi 0.
  void cast_ray(Vec2 origin, Vec2 direction, float max_toi, const QueryFilter& filter, std::vector<RayHit>& out) const;
  // Every collider that a circle of `radius` touches or overlaps anywhere on
  // its straight way from `from` to `to`, both ends included (the capsule it
  // sweeps), each once. Polygons count with the engine's thin skin around
  // them. False, finding nothing, when a value is not finite or the radius
  // is negative.
  bool sweep_circle(Vec2 from, Vec2 to, float radius, const QueryFilter& filter,
                    std::vector<ColliderHandle>& out) const;

  std::size_t body_count() const;
  std::size_t collider_count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The engine keeps bodies, colliders, the broad phase and the solver in one
// world, so the names the game systems use for them are one resource.
using PhysicsBodies = PhysicsWorld;
using PhysicsColliders = PhysicsWorld;
using CollisionDetector = PhysicsWorld;
using PhysicsSolver = PhysicsWorld;

}  // namespace velmoran::modules::physics

#include "modules/physics/contacts.h"

namespace velmoran::modules::physics {
namespace {

struct Resolved {
  ecs::Entity entity;
  BodyHandle body;
  bool is_sensor = false;
};

std::optional<Resolved> resolve(const PhysicsWorld& physics, const BodyOwnerMap& owners, ColliderHandle collider) {
  const auto info = physics.collider_body(collider);
  if (!info) return std::nullopt;
  const BodyOwner* owner = owners.find(info->body);
  if (owner == nullptr) return std::nullopt;
  return Resolved{owner->entity, info->body, info->is_sensor};
}

template <class Event>
void resolve_events(const PhysicsWorld& physics, const BodyOwnerMap& owners, const std::vector<Event>& events,
                    bool Event::*started, std::vector<EntityContact>& out) {
  for (const Event& event : events) {
    const auto a = resolve(physics, owners, event.collider_a);
    if (!a) continue;
    const auto b = resolve(physics, owners, event.collider_b);
    if (!b) continue;
    out.push_back({a->entity, b->entity, event.*started, b->is_sensor, a->is_sensor, event.collider_a,
                   event.collider_b, a->body, b->body});
  }
}

}  // namespace

std::optional<ecs::Entity> collider_entity(const PhysicsWorld& physics, const BodyOwnerMap& owners,
                                           ColliderHandle collider) {
  const auto resolved = resolve(physics, owners, collider);
  return resolved ? std::optional(resolved->entity) : std::nullopt;
}

void resolve_proximity_events(const PhysicsWorld& physics, const BodyOwnerMap& owners,
                              std::vector<EntityContact>& out) {
  resolve_events(physics, owners, physics.proximity_events(), &ProximityEvent::intersecting, out);
}

void resolve_contact_events(const PhysicsWorld& physics, const BodyOwnerMap& owners,
                            std::vector<EntityContact>& out) {
  resolve_events(physics, owners, physics.contact_events(), &ContactEvent::started, out);
}

std::optional<ecs::Entity> ProximityPairs::look_up_owner(const BodyOwnerMap& owners, BodyHandle body) {
  const BodyOwner* owner = owners.find(body);
  if (owner == nullptr) return std::nullopt;
  if (body.index >= known_.size()) known_.resize(static_cast<std::size_t>(body.index) + 1);
  known_[body.index] = {body, owner->entity};
  return owner->entity;
}

const std::vector<EntityContact>& ProximityPairs::resolve(const PhysicsWorld& physics, const BodyOwnerMap& owners) {
  if (physics_ != physics.instance() || owners_ != &owners) {
    // Another world: its handles mean other bodies.
    known_.clear();
  } else if (version_ == physics.proximity_version()) {
    return pairs_;
  }
  physics_ = physics.instance();
  owners_ = &owners;
  version_ = physics.proximity_version();
  pairs_.clear();
  for (const ProximityEvent& event : physics.proximity_events()) {
    const auto a = physics.collider_body(event.collider_a);
    if (!a) continue;
    const auto b = physics.collider_body(event.collider_b);
    if (!b) continue;
    const auto first = owner_of(owners, a->body);
    if (!first) continue;
    const auto second = owner_of(owners, b->body);
    if (!second) continue;
    pairs_.push_back({*first, *second, event.intersecting, b->is_sensor, a->is_sensor, event.collider_a,
                      event.collider_b, a->body, b->body});
  }
  return pairs_;
}

}  // namespace velmoran::modules::physics

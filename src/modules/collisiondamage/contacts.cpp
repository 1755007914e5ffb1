#include "modules/collisiondamage/contacts.h"

#include <algorithm>

namespace velmoran::modules::collisiondamage {
namespace {

struct Resolved {
  ecs::Entity entity;
  bool is_sensor = false;
};

std::optional<Resolved> resolve(const physics::PhysicsWorld& physics, const physics::BodyOwnerMap& owners,
                                physics::ColliderHandle collider) {
  const auto info = physics.collider(collider);
  if (!info) return std::nullopt;
  const physics::BodyOwner* owner = owners.find(info->body);
  if (owner == nullptr) return std::nullopt;
  return Resolved{owner->entity, info->is_sensor};
}

template <class Event>
void resolve_events(const physics::PhysicsWorld& physics, const physics::BodyOwnerMap& owners,
                    const std::vector<Event>& events, bool Event::*started, std::vector<EntityContact>& out) {
  for (const Event& event : events) {
    const auto a = resolve(physics, owners, event.collider_a);
    if (!a) continue;
    const auto b = resolve(physics, owners, event.collider_b);
    if (!b) continue;
    out.push_back({a->entity, b->entity, event.*started, b->is_sensor, a->is_sensor});
  }
}

}  // namespace

bool carries_any_tag(const ecs::World& world, ecs::Entity e, std::span<const tags::Tag> wanted) {
  if (wanted.empty() || !world.has_storage<tags::TagsComponent>()) return false;
  const auto* carried = world.get<tags::TagsComponent>(e);
  if (carried == nullptr) return false;
  return std::any_of(wanted.begin(), wanted.end(), [&](tags::Tag t) {
    return std::find(carried->tags.begin(), carried->tags.end(), t) != carried->tags.end();
  });
}

std::optional<ecs::Entity> collider_entity(const physics::PhysicsWorld& physics, const physics::BodyOwnerMap& owners,
                                           physics::ColliderHandle collider) {
  const auto resolved = resolve(physics, owners, collider);
  return resolved ? std::optional(resolved->entity) : std::nullopt;
}

void resolve_proximity_events(const physics::PhysicsWorld& physics, const physics::BodyOwnerMap& owners,
                              std::vector<EntityContact>& out) {
  resolve_events(physics, owners, physics.proximity_events(), &physics::ProximityEvent::intersecting, out);
}

void resolve_contact_events(const physics::PhysicsWorld& physics, const physics::BodyOwnerMap& owners,
                            std::vector<EntityContact>& out) {
  resolve_events(physics, owners, physics.contact_events(), &physics::ContactEvent::started, out);
}

}  // namespace velmoran::modules::collisiondamage

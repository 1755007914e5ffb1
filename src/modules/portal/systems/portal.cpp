/*
 * Links sibling portals and carries whatever starts to touch one to its partner. setup must come
 * before run, as it registers the reader through which pair_portals learns of insertions and
 * removals. A run pairs, sweeps the arrival lists and then reads the contacts, where try_teleport
 * only queues requests in `travels_`; travel carries them out once all contacts are judged. The
 * two index maps outlive the tick, because a removed portal can no longer be asked for its parent.
 */
#include "modules/portal/systems/portal.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/physics/teleport.h"

namespace velmoran::modules::portal {

// The reader of an earlier setup is given up before a new one is taken, and the maps are emptied
// so that old entity indices are not matched with new portals.
void PortaSystem::setup(ecs::World& world) {
  auto& portals = world.register_component<PortalComponent>();
  portals.unregister_reader(reader_);
  reader_ = portals.register_reader();
  if (!world.has_resource<ecs::EventChannel<PortalEvent>>()) world.insert_resource(ecs::EventChannel<PortalEvent>{});
  portal_entities_.clear();
  portal_parents_.clear();
}

void PortaSystem::dispose(ecs::World& world) {
  if (world.has_storage<PortalComponent>()) world.write<PortalComponent>().unregister_reader(reader_);
}

// Removals go first. They free partners, which insertions of the same tick may then link to, and
// they erase the map entry of an index before an insertion can fill it again.
void PortaSystem::pair_portals(ecs::World& world) {
  auto& portals = world.write<PortalComponent>();
  const ecs::Entities& entities = world.entities();
  const auto* children = ecs::try_read<hierarchy::ChildComponent>(world);
  const auto* parents = ecs::try_read<hierarchy::ParentComponent>(world);
  // Modifications are this step's own writes and the replication's: only
  // insertions and removals change the pairs.
  changes_.collect(portals.read_events(reader_));

  // None when the parent is dead or has no child list; the callers then leave the siblings' links
  // as they are.
  const auto siblings_of = [&](ecs::Entity parent) -> const std::vector<ecs::Entity>* {
    if (!entities.is_alive(parent)) return nullptr;
    const auto* list = ecs::try_get(parents, parent);
    return list == nullptr ? nullptr : &list->children;
  };

  changes_.removed.for_each([&](std::uint32_t index) {
    const auto portal = portal_entities_.find(index);
    const auto parent = portal_parents_.find(index);
    std::optional<ecs::Entity> removed;
    std::optional<ecs::Entity> parent_entity;
    if (portal != portal_entities_.end()) {
      removed = portal->second;
      portal_entities_.erase(portal);
    }
    if (parent != portal_parents_.end()) {
      parent_entity = parent->second;
      portal_parents_.erase(parent);
    }
    if (!removed || !parent_entity) return;
    const auto* siblings = siblings_of(*parent_entity);
    if (siblings == nullptr) return;
    for (const ecs::Entity sibling : *siblings) {
      PortalComponent* p = portals.get_mut(sibling);
      // Only a sibling that points at the removed portal is cut loose; one linked elsewhere keeps
      // its partner. `removed` holds a value here, so an unlinked sibling does not match it.
      if (p == nullptr || p->link != removed) continue;
      p->link.reset();
      p->is_enabled.set(false);
    }
  });

  pending_links_.clear();
  changes_.inserted.for_each([&](std::uint32_t index) {
    const ecs::Entity portal = entities.at(index);
    if (!entities.is_alive(portal) || !portals.contains(portal)) return;
    const auto* child = ecs::try_get(children, portal);
    if (child == nullptr) return;
    portal_entities_[index] = portal;
    portal_parents_[index] = child->parent;
    const auto* siblings = siblings_of(child->parent);
    if (siblings == nullptr) return;
    for (const ecs::Entity sibling : *siblings) {
      if (sibling == portal) continue;
      const PortalComponent* p = portals.get(sibling);
      if (p != nullptr && !p->link) pending_links_.emplace_back(portal, sibling);
    }
  });
  const auto link = [&](ecs::Entity from, ecs::Entity to) {
    if (PortalComponent* p = portals.get_mut(from)) {
      p->link = to;
      p->is_enabled.set(true);
    }
  };
  // With A and B inserted together the list holds (A, B) and (B, A). Each entry sets both sides,
  // so the second only repeats the first.
  for (const auto& [a, b] : pending_links_) {
    link(a, b);
    link(b, a);
  }
}

// Queues a request and changes no component. It is called with both orders of a contact, so
// `portal` may be an ordinary entity, which the first test turns away.
void PortaSystem::try_teleport(const ecs::World& world, ecs::Entity portal, ecs::Entity traveller) {
  const PortalComponent* p = world.read<PortalComponent>().get(portal);
  if (p == nullptr || !p->link) return;
  // A traveller put on portal B in one tick is listed there; when the next physics step reports
  // that it started to touch B, this test keeps it from going back.
  if (std::find(p->arrivals.begin(), p->arrivals.end(), traveller) != p->arrivals.end()) return;
  const auto* tag_table = world.try_fetch<tags::Tags>();
  if (tag_table != nullptr && tag_table->has_tag(traveller.index, tags::Tag::IgnorePortal)) return;
  travels_.push_back({traveller, *p->link, portal});
}

void PortaSystem::travel(ecs::World& world, const Travel& request) {
  auto& transforms = world.write<TransformComponent>();
  if (PortalComponent* target = world.write<PortalComponent>().get_mut(request.target)) {
    target->arrivals.push_back(request.traveller);
  }

  const TransformComponent* target_at = transforms.get(request.target);
  const auto* bodies = ecs::try_read<physics::PhysicsComponent>(world);
  const auto* body = ecs::try_get(bodies, request.traveller);
  auto* physics_world = world.try_fetch_mut<physics::PhysicsWorld>();
  // From here on an early return also skips the notice and the events, so they tell only of moves
  // that happened.
  if (target_at == nullptr || body == nullptr || !body->body || physics_world == nullptr) return;
  TransformComponent* at = transforms.get_mut(request.traveller);
  if (at == nullptr) return;

  // The body keeps its rotation and velocity; a place the physics world
  // refuses leaves everything.
  if (!physics::teleport_body(*physics_world, *body->body, *at, target_at->position.value)) return;

  if (const auto* table = world.try_fetch<id::EntityTable>()) {
    if (const auto id = table->id_of(request.traveller)) {
      if (auto* queue = world.try_fetch_mut<network::NetworkBroadcastQueue>()) {
        protos::RPCEntityTeleported notice;
        notice.id = *id;
        queue->push(network::BroadcastToViewers{request.traveller}, protos::make_message(std::move(notice)));
      }
    }
  }

  auto& events = world.fetch_mut<ecs::EventChannel<PortalEvent>>();
  events.write(PortalEvent{request.traveller, request.target, request.source});
  const auto* vehicle = ecs::try_get<transport::TransportComponent>(world, request.traveller);
  if (vehicle == nullptr) return;
  const auto* seats = ecs::try_read<transport::TransportSeatComponent>(world);
  // Occupants are not moved here, only reported: a vehicle with three seats, two of them taken,
  // gives three events in all, its own first.
  for (const ecs::Entity seat_entity : vehicle->seat_entities) {
    const auto* seat = ecs::try_get(seats, seat_entity);
    if (seat != nullptr && seat->occupant) {
      events.write(PortalEvent{*seat->occupant, request.target, request.source});
    }
  }
}

void PortaSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // No portal, and none came or went since the last run: nothing to pair,
    // nobody to carry.
    if (const auto& all = world.read<PortalComponent>();
        all.size() == 0 && reader_.valid() && all.channel().pending(reader_) == 0) {
      return;
    }
    // Pairing comes before the contacts, so that a portal linked in this tick can already carry
    // and one unlinked in it no longer does.
    pair_portals(world);

    const ecs::Entities& entities = world.entities();
    const auto& transforms = world.read<TransformComponent>();
    auto& portals = world.write<PortalComponent>();
    ecs::join(entities, portals, transforms)
        .each([&](ecs::Entity, PortalComponent& p, const TransformComponent& at) {
          if (p.arrivals.empty()) return;
          const Vec2 centre = at.position.value;
          std::erase_if(p.arrivals, [&](ecs::Entity e) {
            const TransformComponent* there = transforms.get(e);
            // The negated less-than also drops an arrival whose distance is NaN. At 1.9 units it
            // stays, at exactly 2.0 it goes.
            return there == nullptr || !(distance(centre, there->position.value) < kArrivalRange);
          });
        });

    travels_.clear();
    const auto* physics_world = world.try_fetch<physics::PhysicsWorld>();
    const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
    if (physics_world == nullptr || owners == nullptr) return;
    const auto& pairs = world.fetch_mut<physics::ProximityPairs>().resolve(*physics_world, *owners);
    for (const physics::EntityContact& contact : pairs) {
      if (contact.started) {
        try_teleport(world, contact.first, contact.second);
        try_teleport(world, contact.second, contact.first);
        continue;
      }
      // An ended contact frees the entity to use the portal again. std::erase takes out every
      // copy, as the list may hold it twice.
      if (PortalComponent* p = portals.get_mut(contact.first)) std::erase(p->arrivals, contact.second);
      if (PortalComponent* p = portals.get_mut(contact.second)) std::erase(p->arrivals, contact.first);
    }
    for (const Travel& request : travels_) travel(world, request);
  });
}

}  // namespace velmoran::modules::portal

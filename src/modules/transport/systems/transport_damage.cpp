/*
 * Turns the contacts that physics reported as started into damage events, then stores every moving
 * vehicle's current velocity for the next run. A contact is resolved from colliders to bodies to
 * owning entities, and the local `hit` then runs once in each direction, so two driven vehicles
 * can damage each other. The order matters: the contact loop must read `last_velocity` before the
 * closing loop overwrites it. Without the physics world or the owner map the run ends at once and
 * the stored velocities stay as they were.
 */
#include "modules/transport/systems/transport_damage.h"

#include <algorithm>
#include <optional>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::transport {
namespace {

// The vector over its length, or as it is when it is at most 0.01 long.
Vec2 unit_or_short(Vec2 v) {
  // The limit prevents a division by zero. A vector this short keeps its length, so a dot product
  // with it stays near 0 and a ram along it gets almost no alignment.
  const float length = v.length();
  return length > 0.01f ? v * (1.0f / length) : v;
}

float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// The driver of a vehicle: the occupant of its first seat.
std::optional<ecs::Entity> driver_of(const ecs::World& world, const TransportComponent& transport) {
  // `front()` must not be called on an empty list, so a vehicle without seats leaves here.
  if (transport.seat_entities.empty()) return std::nullopt;
  const auto* seat = world.get<TransportSeatComponent>(transport.seat_entities.front());
  return seat != nullptr ? seat->occupant : std::nullopt;
}

// The live body of an entity's physics record.
std::optional<physics::BodyState> body_of(const ecs::World& world, const physics::PhysicsWorld& bodies,
                                          ecs::Entity e) {
  const auto* physics = world.get<physics::PhysicsComponent>(e);
  if (physics == nullptr || !physics->body) return std::nullopt;
  return bodies.body(*physics->body);
}

// The self-damage factor of a driver: the tech hat's, or 1; none with the
// skill that spares vehicles.
float self_damage_factor(const ecs::World& world, ecs::Entity driver, float techhat_k) {
  float k = 1.0f;
  if (const auto* inventory = ecs::try_get<inventory::InventoryComponent>(world, driver)) {
    const auto& hat = inventory->hat_slot.value.stack;
    if (hat && hat->kind() == inventory::item::TechHat) k = techhat_k;
  }
  // Checked after the hat because it overrides it: with the skill the factor is 0 whatever
  // `techhat_k` says.
  if (progression::has_skill(ecs::try_get<progression::SkillTreeComponent>(world, driver), kNoTransportDamageSkill)) {
    return 0.0f;
  }
  return k;
}

damage::DamageEvent transport_hit(ecs::Entity from, ecs::Entity to, float damage) {
  damage::DamageEvent event;
  event.damage = damage;
  event.tag = damage::DamageKind::transport;
  event.from = from;
  event.to = to;
  event.no_credit = true;
  return event;
}

}  // namespace

float read_vehicle_damage_k(const Config& config) { return config.f32_or("hats.techhat.vehicle_damage_k", 0.0f); }

float ram_strength(Vec2 velocity, Vec2 way, float max_speed) {
  // With both vectors at unit length the dot product is the cosine; the clamp to 0 drops targets
  // lying behind the motion.
  const float alignment = std::max(0.0f, dot(unit_or_short(velocity), unit_or_short(way)));
  const float share = velocity.length() / max_speed * alignment;
  // An undefined share (0 / 0, or infinity * 0) fails this test.
  if (!(share > kHarmlessRam)) return 0.0f;
  // For example, a velocity of (6, 0) with a maximum of 10 and a way of (1, 0) has share 0.6 and
  // gives (0.6 - 0.4) / 0.6, about 0.33. With a way of (3, 4) the cosine is 0.6, the share 0.36,
  // and there is no hit. The cap comes before the mapping, so an infinite share gives exactly 1.
  return (std::min(share, 1.0f) - kHarmlessRam) / (1.0f - kHarmlessRam);
}

void TransportDamageSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* bodies = world.try_fetch<physics::PhysicsWorld>();
    const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
    if (bodies == nullptr || owners == nullptr) return;
    auto& transports = world.write<TransportComponent>();
    auto& hits = world.fetch_mut<damage::DamageEvents>().events;

    // Called with whatever two entities touched, so each requirement is looked up and a missing
    // one ends the hit without an event.
    const auto hit = [&](ecs::Entity vehicle, ecs::Entity target) {
      const TransportComponent* transport = transports.get(vehicle);
      if (transport == nullptr) return;
      const auto driver = driver_of(world, *transport);
      const auto* speed = world.get<character::SpeedComponent>(vehicle);
      if (!driver || speed == nullptr) return;
      if (!world.has<damage::DamageReceiverComponent>(target)) return;
      const auto* from = world.get<TransformComponent>(vehicle);
      const auto* to = world.get<TransformComponent>(target);
      if (from == nullptr || to == nullptr || !body_of(world, *bodies, vehicle)) return;

      // Uses the stored velocity because the body's current one may already have been changed by
      // the collision itself.
      const float strength = ram_strength(transport->last_velocity, to->position.value - from->position.value,
                                          speed->speed * speed->multiplier);
      if (strength <= 0.0f) return;
      const auto target_body = body_of(world, *bodies, target);
      damage::DamageEvent rammed = transport_hit(*driver, target, transport->collision_damage * strength);
      // With a `collision_push` of 100 and strength 0.5, a target of mass 2 gets 25, while one
      // without a body gets 100 * 0.5 / 0.1 = 500.
      rammed.push = transport->collision_push * strength / std::max(0.1f, target_body ? target_body->mass : 0.0f);
      hits.push_back(std::move(rammed));

      // Reached only for targets with a damage receiver, so a static body without one costs the
      // vehicle nothing. The body is tested before its status is read.
      if (!target_body || !(strength > kHardCrash) || target_body->status != physics::BodyStatus::Static) return;
      const float k = self_damage_factor(world, *driver, techhat_k_);
      if (!(k > 0.0f)) return;
      // The vehicle is both source and target here, not the driver. With damage 50, strength 0.9,
      // coefficient 0.5 and k 1 it takes 22.5.
      damage::DamageEvent crashed =
          transport_hit(vehicle, vehicle,
                        k * transport->collision_damage * strength * transport->collision_self_damage_coef);
      crashed.ignore_relation = true;
      hits.push_back(std::move(crashed));
    };

    for (const physics::ContactEvent& contact : bodies->contact_events()) {
      // Only the start of a contact counts, so bodies that stay pressed together do not hit again
      // every tick.
      if (!contact.started) continue;
      const auto first = bodies->collider(contact.collider_a);
      if (!first) continue;
      const auto second = bodies->collider(contact.collider_b);
      if (!second) continue;
      const physics::BodyOwner* a = owners->find(first->body);
      const physics::BodyOwner* b = owners->find(second->body);
      if (a == nullptr || b == nullptr) continue;
      // The order of the two calls decides only the order of the events; neither changes what the
      // other reads.
      hit(a->entity, b->entity);
      hit(b->entity, a->entity);
    }

    const auto& physics = world.read<physics::PhysicsComponent>();
    // A vehicle whose body cannot be found keeps its previous `last_velocity`.
    ecs::join(transports, physics).each([&](TransportComponent& transport, const physics::PhysicsComponent& body) {
      if (!body.body) return;
      if (const auto state = bodies->body(*body.body)) transport.last_velocity = state->linear_velocity;
    });
  });
}

}  // namespace velmoran::modules::transport

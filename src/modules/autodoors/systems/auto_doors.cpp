#include "modules/autodoors/systems/auto_doors.h"

#include <algorithm>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/damage/relation.h"
#include "modules/interaction/door.h"

namespace velmoran::modules::autodoors {

void AutomaticDoorSystem::note_contacts(ecs::World& world) {
  const auto* physics_world = world.try_fetch<physics::PhysicsWorld>();
  const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
  if (physics_world == nullptr || owners == nullptr) return;
  const auto& pairs = world.fetch_mut<physics::ProximityPairs>().resolve(*physics_world, *owners);
  if (pairs.empty()) return;

  auto& doors = world.write<AutomaticDoorComponent>();
  const auto* sensors = ecs::try_read<physics::SensorComponent>(world);
  const auto* vehicles = ecs::try_read<transport::TransportComponent>(world);
  const auto* tag_table = world.try_fetch<tags::Tags>();
  const auto is_character = [&](ecs::Entity e) {
    return tag_table != nullptr && tag_table->has_tag(e.index, tags::Tag::Characters);
  };
  // Only the door's own sensor counts, not its leaf or another body of it.
  const auto note = [&](ecs::Entity door, physics::BodyHandle door_body, ecs::Entity visitor, bool started) {
    const auto* sensor = ecs::try_get(sensors, door);
    if (sensor == nullptr || sensor->body != door_body) return;
    AutomaticDoorComponent* d = doors.get_mut(door);
    if (d == nullptr) return;
    if (started) {
      const bool vehicle = ecs::try_get(vehicles, visitor) != nullptr;
      if (!vehicle && !(world.is_alive(visitor) && is_character(visitor))) return;
      if (std::find(d->visitors.begin(), d->visitors.end(), visitor) == d->visitors.end()) {
        d->visitors.push_back(visitor);
      }
    } else if (is_character(visitor)) {
      std::erase(d->visitors, visitor);
    }
  };
  for (const physics::EntityContact& contact : pairs) {
    note(contact.first, contact.first_body, contact.second, contact.started);
    note(contact.second, contact.second_body, contact.first, contact.started);
  }
}

void AutomaticDoorSystem::pass(ecs::World& world) {
  const auto& transforms = world.read<TransformComponent>();
  const auto* vehicles = ecs::try_read<transport::TransportComponent>(world);
  const auto* seats = ecs::try_read<transport::TransportSeatComponent>(world);
  auto& bodies = world.write<physics::PhysicsComponent>();
  const damage::EntityRelations relations(world);
  const auto related = [&](ecs::Entity door, ecs::Entity e) { return damage::related(relations.relation(door, e)); };
  // A vehicle counts when someone related to the door sits in its first seat.
  const auto driven_by_own = [&](ecs::Entity door, const transport::TransportComponent& vehicle) {
    if (vehicle.seat_entities.empty()) return false;
    const auto* seat = ecs::try_get(seats, vehicle.seat_entities.front());
    return seat != nullptr && seat->occupant && related(door, *seat->occupant);
  };

  ecs::join(world.entities(), world.write<interaction::DoorComponent>(), world.write<AutomaticDoorComponent>(),
            std::as_const(bodies), transforms)
      .each([&](ecs::Entity door, interaction::DoorComponent& d, AutomaticDoorComponent& a,
                const physics::PhysicsComponent&, const TransformComponent& at) {
        const Vec2 centre = at.position.value;
        std::erase_if(a.visitors, [&](ecs::Entity e) {
          const TransformComponent* there = transforms.get(e);
          if (there == nullptr || !(distance(centre, there->position.value) < kVisitorRange)) return true;
          return ecs::try_get(vehicles, e) == nullptr && !related(door, e);
        });
        const bool wanted = std::any_of(a.visitors.begin(), a.visitors.end(), [&](ecs::Entity e) {
          const auto* vehicle = ecs::try_get(vehicles, e);
          return vehicle == nullptr || driven_by_own(door, *vehicle);
        });
        const bool open = d.is_opened.value;
        if (open == wanted || (open && a.hold_time > 0.0)) return;
        interaction::set_door_open(d, *bodies.get_mut(door), wanted);
      });
}

void AutomaticDoorSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    note_contacts(world);

    const double delta = world.fetch<core::gameworld::Time>().delta;
    ecs::join(world.write<AutomaticDoorComponent>()).each([&](AutomaticDoorComponent& a) {
      if (a.hold_time > 0.0) a.hold_time -= delta;
    });

    time_left_ -= delta;
    if (!(time_left_ < 0.0)) return;
    time_left_ = period_;
    pass(world);
  });
}

}  // namespace velmoran::modules::autodoors

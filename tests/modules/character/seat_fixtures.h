#pragma once
// Vehicles with one seat for the seat action tests: the seat is an entity
// of its own, linked to its vehicle (ChildComponent) or not, with the seat
// mode it holds its rider in; the vehicle carries a TransportComponent with
// the velocity the collision step last saw. A rider is seated by giving it
// the driver tag and a seat state.
#include <optional>
#include <utility>

#include "core/ecs/world.h"
#include "modules/character/components.h"
#include "modules/hierarchy/components.h"
#include "modules/inventory/item_info.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::character::testing {

using transport::TransportSeatMode;

struct Vehicle {
  ecs::Entity vehicle;
  ecs::Entity seat;
};

inline void register_seat_records(ecs::World& world) {
  world.register_component<transport::TransportComponent>();
  world.register_component<transport::TransportSeatComponent>();
  world.register_component<transport::TransportDriverComponent>();
  world.register_component<hierarchy::ChildComponent>();
}

// A vehicle at `at` moving at `velocity` with one seat of `mode`, the seat
// linked to it unless `linked` is false. `vehicle` may name an entity made
// already (one with a body, say).
inline Vehicle add_vehicle(ecs::World& world, std::optional<TransportSeatMode> mode, Vec2 velocity = {},
                           bool linked = true, std::optional<ecs::Entity> vehicle = std::nullopt) {
  register_seat_records(world);
  Vehicle v{vehicle.value_or(world.create_entity()), world.create_entity()};
  transport::TransportComponent transport;
  transport.seat_entities = {v.seat};
  transport.last_velocity = velocity;
  world.insert(v.vehicle, std::move(transport));
  if (mode) world.insert(v.seat, transport::TransportSeatComponent{.mode = *mode});
  if (linked) {
    hierarchy::ChildComponent link;
    link.parent = v.vehicle;
    world.insert(v.seat, std::move(link));
  }
  world.maintain();
  return v;
}

// A seat state of `action` in `phase` with `timer`.
inline TransportState seat_state(TransportAction action, ecs::Entity seat, std::uint8_t phase = phase::kPre,
                                 double timer = 0.0, std::optional<inventory::ItemInfo> item = std::nullopt,
                                 std::uint64_t slot = 0) {
  return TransportState{.action = action, .seat = seat, .phase = phase, .timer = timer, .item = std::move(item),
                        .slot = slot};
}

// Puts `rider` into `state` with the driver tag.
inline void seat(ecs::World& world, ecs::Entity rider, TransportState state) {
  register_seat_records(world);
  world.write<transport::TransportDriverComponent>().insert(rider, transport::TransportDriverComponent{});
  world.get_mut<CharacterComponent>(rider)->state = std::move(state);
  world.maintain();
}

inline const TransportState& seated_state(const ecs::World& world, ecs::Entity rider) {
  return std::get<TransportState>(world.get<CharacterComponent>(rider)->state);
}

}  // namespace velmoran::modules::character::testing

#pragma once
// The eleven vehicle kinds and their seats. A vehicle is one entity; each of
// its seats is an entity of kind TransportSeat that the vehicle's spawner makes
// through the factory, attaches at the seat's offset, lists in the vehicle's
// TransportComponent and makes a child of the vehicle. The vehicles differ only
// in the data of their row in vehicles.cpp.
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/components.h"
#include "modules/damage/components.h"
#include "modules/dropset/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/minimap/components.h"
#include "modules/physics/components.h"
#include "modules/character/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::entities {

struct VehicleBundle {
  EntityTypeComponent type;
  modules::id::IdComponent id;
  modules::health::HealthComponent health;
  TransformComponent transform = new_transform_component();
  modules::physics::PhysicsComponent physics;
  modules::dropset::DropSetComponent drop_set;
  modules::damage::DamageReceiverComponent damage_receiver;
  modules::hierarchy::ParentComponent parent;
  modules::tags::TagsComponent tags;
  modules::physics::VelocityComponent velocity;
  modules::character::SpeedComponent speed;
  modules::transport::TransportComponent transport;
  modules::environment::BorderControllerComponent border_controller;
  modules::minimap::MinimapComponent minimap;
  // Sleigh only: inserted between the minimap entry and the sync marker.
  std::optional<modules::transport::TransportPushOnMountComponent> push_on_mount;
  modules::physics::PhysicsSyncTransformMarker physics_sync;

  // Every component but the optional one, in insertion order up to the minimap.
  auto leading_components() {
    return std::tie(type, id, health, transform, physics, drop_set, damage_receiver, parent, tags, velocity, speed,
                    transport, border_controller, minimap);
  }
};

struct TransportSeatBundle {
  EntityTypeComponent type{EntityType::TransportSeat};
  modules::id::IdComponent id;
  TransformComponent transform = new_transform_component();
  modules::tags::TagsComponent tags;
  modules::transport::TransportSeatComponent seat;
  modules::physics::PhysicsComponent physics;
  modules::physics::ParentAttachedComponent attached;
  modules::physics::PhysicsSyncTransformMarker physics_sync;
  modules::interaction::InteractComponent interact;

  auto components() { return std::tie(type, id, transform, tags, seat, physics, attached, physics_sync, interact); }
};

// True for the eleven vehicle kinds.
bool is_vehicle_kind(EntityType kind);

// The vehicle's settings under `prefix` into a bundle; `kind` must be a
// vehicle kind. Draws a fresh id; never fails.
VehicleBundle build_vehicle(EntityType kind, std::string_view prefix, const Config& config);

// Runs every settings reader a vehicle of `kind` meets, without drawing an id
// or keeping anything: the builder's readers under `prefix` and the seat
// readers of the seat sections the kind's seats are made from. The start-up
// check reads the settings this way.
void read_vehicle_settings(EntityType kind, std::string_view prefix, const Config& config);

// Creates the vehicle, then its seats through the factory (built from the
// world's configuration), and returns the vehicle. Needs the world exclusively.
ecs::Entity spawn_vehicle(ecs::World& world, VehicleBundle bundle);

// The operations by kind name: build_car, spawn_car and read_car_settings,
// build_police_car and so on for every vehicle kind.
#define VELMORAN_VEHICLE_KINDS(X)                                                                          \
  X(car, Car) X(motorcycle, Motorcycle) X(police_car, PoliceCar) X(snow_mobile, SnowMobile) X(scooter, Scooter) \
  X(motorcycle_with_carrycot, MotorcycleWithCarrycot) X(spidercycle, Spidercycle) X(six_car, SixCar)         \
  X(sleigh, Sleigh) X(halloween_car, HalloweenCar) X(daemon_motorcycle, DaemonMotorcycle)

#define VELMORAN_VEHICLE_OPERATIONS(name, Kind)                                                   \
  inline VehicleBundle build_##name(std::string_view prefix, const Config& config) {              \
    return build_vehicle(EntityType::Kind, prefix, config);                                       \
  }                                                                                               \
  inline ecs::Entity spawn_##name(ecs::World& world, VehicleBundle bundle) {                      \
    return spawn_vehicle(world, std::move(bundle));                                               \
  }                                                                                               \
  inline void read_##name##_settings(std::string_view prefix, const Config& config) {             \
    read_vehicle_settings(EntityType::Kind, prefix, config);                                      \
  }
VELMORAN_VEHICLE_KINDS(VELMORAN_VEHICLE_OPERATIONS)
#undef VELMORAN_VEHICLE_OPERATIONS

TransportSeatBundle build_transport_seat(std::string_view prefix, const Config& config);
ecs::Entity spawn_transport_seat(ecs::World& world, TransportSeatBundle bundle);
// The seat builder's reads, without an id (see read_vehicle_settings).
void read_transport_seat_settings(std::string_view prefix, const Config& config);

}  // namespace velmoran::entities

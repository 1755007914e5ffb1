#include "entities/vehicles.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "entities/bundle.h"
#include "entities/factory.h"
#include "modules/character/settings.h"
#include "modules/damage/settings.h"
#include "modules/dropset/settings.h"
#include "modules/health/settings.h"
#include "modules/id/id_counter.h"
#include "modules/physics/settings.h"
#include "modules/tags/settings.h"
#include "modules/transport/settings.h"
#include "utils/log.h"

namespace velmoran::entities {
namespace {

constexpr std::string_view kLockedSeat = "entities.transport_seat_locked";
constexpr std::string_view kFreeSeat = "entities.transport_seat_free";
constexpr std::string_view kShootForwardSeat = "entities.transport_seat_shoot_forward";

// What sets the vehicle kinds apart. `individual` lists the vehicle on the
// minimap on its own, at its exact position, instead of counting it in its
// map cell.
struct VehicleRow {
  EntityType kind;
  std::string_view log_target;
  std::string_view first_seat;
  std::string_view further_seats;
  bool individual;
  bool push_on_mount;
};

constexpr VehicleRow kVehicles[] = {
    {EntityType::Car, "velmoran::entities::car", kLockedSeat, kFreeSeat, true, false},
    {EntityType::Motorcycle, "velmoran::entities::motorcycle", kShootForwardSeat, kFreeSeat, false, false},
    {EntityType::PoliceCar, "velmoran::entities::policecar", kLockedSeat, kLockedSeat, true, false},
    {EntityType::SnowMobile, "velmoran::entities::snowmobile", kLockedSeat, kFreeSeat, true, false},
    {EntityType::Scooter, "velmoran::entities::scooter", kShootForwardSeat, kFreeSeat, false, false},
    {EntityType::MotorcycleWithCarrycot, "velmoran::entities::motorcyclewithcarrycot", kShootForwardSeat, kFreeSeat,
     false, false},
    {EntityType::Spidercycle, "velmoran::entities::spidercycle", kShootForwardSeat, kFreeSeat, false, false},
    {EntityType::SixCar, "velmoran::entities::sixcar", kLockedSeat, kFreeSeat, true, false},
    {EntityType::Sleigh, "velmoran::entities::sleigh", kShootForwardSeat, kFreeSeat, false, true},
    {EntityType::HalloweenCar, "velmoran::entities::halloweencar", kLockedSeat, kLockedSeat, true, false},
    {EntityType::DaemonMotorcycle, "velmoran::entities::daemonmotorcycle", kShootForwardSeat, kFreeSeat, false,
     false},
};

const VehicleRow* vehicle_row(EntityType kind) {
  const auto* row = std::find_if(std::begin(kVehicles), std::end(kVehicles),
                                 [kind](const VehicleRow& r) { return r.kind == kind; });
  return row == std::end(kVehicles) ? nullptr : row;
}

}  // namespace

bool is_vehicle_kind(EntityType kind) { return vehicle_row(kind) != nullptr; }

namespace {

VehicleBundle read_vehicle(std::string_view prefix, const Config& config, EntityType kind) {
  const VehicleRow& row = *vehicle_row(kind);
  VehicleBundle bundle;
  bundle.type.kind = kind;
  modules::health::read_health_component(bundle.health, prefix, config);
  bundle.physics = modules::physics::new_physics_component();
  modules::physics::read_physics_settings(bundle.physics, prefix, config);
  modules::damage::read_damage_receiver_types(bundle.damage_receiver, prefix, config);
  modules::tags::read_tags_component(bundle.tags, prefix, config);
  modules::character::read_speed_config(bundle.speed, prefix, config);
  modules::transport::read_transport_component(bundle.transport, prefix, config);
  if (row.push_on_mount) {
    bundle.push_on_mount.emplace();
    modules::transport::read_push_on_mount_component(*bundle.push_on_mount, prefix, config);
  }
  bundle.minimap = modules::minimap::MinimapComponent{.icon = 0, .global = row.individual};
  return bundle;
}

TransportSeatBundle read_transport_seat(std::string_view prefix, const Config& config) {
  TransportSeatBundle bundle;
  modules::tags::read_tags_component(bundle.tags, prefix, config);
  modules::transport::read_transport_seat_component(bundle.seat, prefix, config);
  bundle.physics = modules::physics::new_physics_component();
  modules::physics::read_physics_settings(bundle.physics, prefix, config);
  bundle.interact.kind = modules::interaction::InteractKind::Transport;
  return bundle;
}

}  // namespace

VehicleBundle build_vehicle(EntityType kind, std::string_view prefix, const Config& config) {
  const std::uint64_t id = modules::id::next_entity_id();
  VehicleBundle bundle = cached_settings<VehicleBundle, read_vehicle>(prefix, config, kind);
  bundle.id.id = id;
  // Read per vehicle: every item stack of a drop set has an identity of its own.
  modules::dropset::read_dropset_component(bundle.drop_set, prefix, config);
  return bundle;
}

void read_vehicle_settings(EntityType kind, std::string_view prefix, const Config& config) {
  (void)read_vehicle(prefix, config, kind);
  modules::dropset::DropSetComponent drops;
  modules::dropset::read_dropset_component(drops, prefix, config);
  const VehicleRow& row = *vehicle_row(kind);
  read_transport_seat_settings(row.first_seat, config);
  if (row.further_seats != row.first_seat) read_transport_seat_settings(row.further_seats, config);
}

ecs::Entity spawn_vehicle(ecs::World& world, VehicleBundle bundle) {
  const VehicleRow& row = *vehicle_row(bundle.type.kind);
  VLOG_TRACE(row.log_target, "Entity spawned: {}", row.kind);

  const ecs::Entity vehicle = world.create_entity();
  std::apply(
      [&](auto&... component) {
        (world.write<std::remove_cvref_t<decltype(component)>>().insert(vehicle, std::move(component)), ...);
      },
      bundle.leading_components());
  if (bundle.push_on_mount) world.write<modules::transport::TransportPushOnMountComponent>().insert(vehicle, *bundle.push_on_mount);
  world.write<modules::physics::PhysicsSyncTransformMarker>().insert(vehicle, bundle.physics_sync);

  // The offsets are copied out first: every seat creation needs the whole world.
  std::vector<modules::transport::SeatPosition> offsets;
  if (const auto* transport = world.read<modules::transport::TransportComponent>().get(vehicle)) {
    offsets = transport->seats;
  }

  std::vector<ecs::Entity> seats;
  seats.reserve(offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const std::string_view section = i == 0 ? row.first_seat : row.further_seats;
    seats.push_back(create_entity_of_type(EntityType::TransportSeat, world, section));
  }

  {
    auto& attached = world.write<modules::physics::ParentAttachedComponent>();
    for (std::size_t i = 0; i < std::min(seats.size(), offsets.size()); ++i) {
      if (auto* a = attached.get_mut(seats[i])) a->offset = Vec2{offsets[i].x, offsets[i].y};
    }
  }
  if (auto* transport = world.write<modules::transport::TransportComponent>().get_mut(vehicle)) {
    transport->seat_entities = seats;
  }
  if (const auto* id = world.read<modules::id::IdComponent>().get(vehicle)) {
    const std::uint64_t vehicle_id = id->id;
    auto& children = world.write<modules::hierarchy::ChildComponent>();
    for (const ecs::Entity seat : seats) {
      if (children.get(seat) != nullptr) continue;
      modules::hierarchy::ChildComponent child;
      child.parent = vehicle;
      child.parent_id.set(vehicle_id);
      children.insert(seat, std::move(child));
    }
  }
  return vehicle;
}

TransportSeatBundle build_transport_seat(std::string_view prefix, const Config& config) {
  const std::uint64_t id = modules::id::next_entity_id();
  TransportSeatBundle bundle = cached_settings<TransportSeatBundle, read_transport_seat>(prefix, config);
  bundle.id.id = id;
  return bundle;
}

void read_transport_seat_settings(std::string_view prefix, const Config& config) {
  (void)read_transport_seat(prefix, config);
}

ecs::Entity spawn_transport_seat(ecs::World& world, TransportSeatBundle bundle) {
  VLOG_TRACE("velmoran::entities", "Entity spawned: {}", EntityType::TransportSeat);
  return spawn_bundle(world, std::move(bundle));
}

}  // namespace velmoran::entities

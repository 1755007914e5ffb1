// Vehicles and their seats: the seats come from the factory, one per offset,
// from the section the vehicle's kind and the seat's place name, and are
// linked to the vehicle three ways (seat list, offset, child link).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gameworld/log_capture.h"
#include "entities/factory.h"
#include "entities/vehicles.h"
#include "prefab_world.h"

namespace velmoran::entities {
namespace {

using modules::transport::TransportComponent;
using modules::transport::TransportSeatComponent;
using modules::transport::TransportSeatMode;
using testing::PrefabWorld;

// The seat sections tell their seats apart by a tag as well as by the mode.
std::string settings_with(std::string_view vehicles) {
  return std::string(R"({"entities": {
    "transport_seat_locked": {"seat_mode": "locked", "tags": ["units"]},
    "transport_seat_free": {"seat_mode": "FREE", "tags": ["neutrals"]},
    "transport_seat_shoot_forward": {"seat_mode": "ShootForward", "tags": ["enemies"]})") +
         (vehicles.empty() ? "" : ",") + std::string(vehicles) + "}}";
}

struct Made {
  ecs::Entity vehicle;
  std::vector<ecs::Entity> seats;
};

Made make(PrefabWorld& w, EntityType kind) {
  const auto vehicle = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
  const auto* transport = w.world.get<TransportComponent>(vehicle);
  EXPECT_NE(transport, nullptr);
  return {vehicle, transport->seat_entities};
}

TEST(VehiclePrefab, SeatsComeFromTheKindsSectionsInOffsetOrder) {
  const std::string seats3 = R"({"seats": [{"x": 1.5}, {"y": -2, "z": 7}, {"x": 3, "y": 4}]})";
  PrefabWorld w(settings_with(R"("car": )" + seats3 + R"(, "motorcycle": {"seats": [{}, {"x": 1}]},
      "policecar": {"seats": [{}, {}, {}, {}]}, "halloweencar": {"seats": [{}, {}, {}, {}]}, "sixcar": {"seats": []})"));
  struct Case {
    EntityType kind;
    std::vector<TransportSeatMode> modes;
  } cases[] = {
      {EntityType::Car, {TransportSeatMode::Locked, TransportSeatMode::Free, TransportSeatMode::Free}},
      {EntityType::Motorcycle, {TransportSeatMode::ShootForward, TransportSeatMode::Free}},
      {EntityType::PoliceCar, std::vector<TransportSeatMode>(4, TransportSeatMode::Locked)},
      {EntityType::HalloweenCar, std::vector<TransportSeatMode>(4, TransportSeatMode::Locked)},
      {EntityType::SixCar, {}},
      // No seats key: one seat at the vehicle's centre.
      {EntityType::SnowMobile, {TransportSeatMode::Locked}},
      {EntityType::Scooter, {TransportSeatMode::ShootForward}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(entity_type_display_name(c.kind));
    const Made made = make(w, c.kind);
    ASSERT_EQ(made.seats.size(), c.modes.size());
    const std::uint64_t vehicle_id = w.world.get<modules::id::IdComponent>(made.vehicle)->id;
    for (std::size_t i = 0; i < made.seats.size(); ++i) {
      const ecs::Entity seat = made.seats[i];
      EXPECT_EQ(w.world.get<EntityTypeComponent>(seat)->kind, EntityType::TransportSeat);
      EXPECT_EQ(w.world.get<TransportSeatComponent>(seat)->mode, c.modes[i]) << i;
      const auto* child = w.world.get<modules::hierarchy::ChildComponent>(seat);
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(child->parent, made.vehicle);
      EXPECT_EQ(child->parent_id.value, vehicle_id);
      EXPECT_NE(w.world.get<modules::id::IdComponent>(seat)->id, vehicle_id);
      EXPECT_EQ(w.component_count(seat), 10u);  // the nine of the bundle and the child link
    }
    EXPECT_TRUE(w.world.get<modules::hierarchy::ParentComponent>(made.vehicle)->children.empty());
  }

  const Made car = make(w, EntityType::Car);
  const std::pair<float, float> offsets[] = {{1.5f, 0.0f}, {0.0f, -2.0f}, {3.0f, 4.0f}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto* attached = w.world.get<modules::physics::ParentAttachedComponent>(car.seats[i]);
    EXPECT_EQ(attached->offset.x, offsets[i].first) << i;
    EXPECT_EQ(attached->offset.y, offsets[i].second) << i;
  }
}

TEST(VehiclePrefab, TheSeatModeComesFromTheKeyAloneNeverFromTheSectionName) {
  PrefabWorld w(R"({"entities": {"transport_seat_shoot_forward": {"seat_mode": "shoot_forward"},
                                   "transport_seat_free": {}}})");
  const Made bike = make(w, EntityType::Motorcycle);
  ASSERT_EQ(bike.seats.size(), 1u);
  EXPECT_EQ(w.world.get<TransportSeatComponent>(bike.seats[0])->mode, TransportSeatMode::Locked);
}

TEST(VehiclePrefab, OnlyTheSleighPushesOnMountAndTheBigVehiclesAreListedOnTheirOwn) {
  PrefabWorld w(settings_with(""));
  for (const EntityType kind :
       {EntityType::Car, EntityType::Motorcycle, EntityType::PoliceCar, EntityType::SnowMobile, EntityType::Scooter,
        EntityType::MotorcycleWithCarrycot, EntityType::Spidercycle, EntityType::SixCar, EntityType::Sleigh,
        EntityType::HalloweenCar, EntityType::DaemonMotorcycle}) {
    SCOPED_TRACE(entity_type_display_name(kind));
    const Made made = make(w, kind);
    const bool sleigh = kind == EntityType::Sleigh;
    EXPECT_EQ(w.component_count(made.vehicle), sleigh ? 16u : 15u);
    const auto* push = w.world.get<modules::transport::TransportPushOnMountComponent>(made.vehicle);
    EXPECT_EQ(push != nullptr, sleigh);
    if (push != nullptr) {
      EXPECT_EQ(push->impulse, 0.0f);
    }
    const bool individual = kind == EntityType::Car || kind == EntityType::PoliceCar ||
                            kind == EntityType::HalloweenCar || kind == EntityType::SixCar ||
                            kind == EntityType::SnowMobile;
    const auto* minimap = w.world.get<modules::minimap::MinimapComponent>(made.vehicle);
    EXPECT_EQ(minimap->icon, 0);
    EXPECT_EQ(minimap->global, individual);
    EXPECT_FALSE(minimap->night_only || minimap->hidden_from_strangers || minimap->owner_only ||
                 minimap->always_listed);
    const auto* transport = w.world.get<TransportComponent>(made.vehicle);
    EXPECT_EQ(transport->acceleration, 10.0f);
    EXPECT_EQ(transport->snow_speed_coef, 0.9f);
  }
}

TEST(VehiclePrefab, TheVehicleIsLoggedBeforeItsSeats) {
  ::velmoran::testing::LogCapture log;
  PrefabWorld w(settings_with(R"("car": {"seats": [{}, {}]})"));
  make(w, EntityType::Car);
  const std::string text = log.text();
  const auto car = text.find("velmoran::entities::car|Entity spawned: Car");
  const auto seat = text.find("velmoran::entities|Entity spawned: TransportSeat");
  ASSERT_NE(car, std::string::npos) << text;
  ASSERT_NE(seat, std::string::npos) << text;
  EXPECT_LT(car, seat);
  EXPECT_EQ(testing::count_of(text, "Entity spawned: TransportSeat"), 2u);
}

TEST(VehiclePrefab, SeatsAreBuiltFromTheWorldsSettingsEvenForACallersConfiguration) {
  PrefabWorld w(settings_with(""));
  auto own = Config::from_json_text(R"({"root": {"seats": [{}, {}]},
      "entities": {"transport_seat_locked": {"seat_mode": "free"}, "transport_seat_free": {"seat_mode": "free"}}})");
  ASSERT_TRUE(own);
  const auto car = create_entity_of_type_with_config(EntityType::Car, w.world, "root", *own);
  const auto& seats = w.world.get<TransportComponent>(car)->seat_entities;
  ASSERT_EQ(seats.size(), 2u);
  EXPECT_EQ(w.world.get<TransportSeatComponent>(seats[0])->mode, TransportSeatMode::Locked);
  EXPECT_EQ(w.world.get<TransportSeatComponent>(seats[1])->mode, TransportSeatMode::Free);
}

}  // namespace
}  // namespace velmoran::entities

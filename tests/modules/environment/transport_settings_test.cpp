// The vehicle and seat readers: the builders' presets, the seat list taken
// whole or not at all, and seat modes by their words only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/transport/components.h"
#include "modules/transport/settings.h"
#include "support/entity_settings.h"

namespace velmoran {
namespace {

using modules::transport::SeatPosition;
using modules::transport::TransportComponent;
using modules::transport::TransportPushOnMountComponent;
using modules::transport::TransportSeatComponent;
using modules::transport::TransportSeatMode;

TransportComponent read_car(const std::string& section) {
  return testing::read_section<TransportComponent>(modules::transport::read_transport_component, "car", section);
}

TEST(TransportSettings, WithoutKeysTheVehiclePresetsStay) {
  const TransportComponent t = read_car(R"({})");
  EXPECT_EQ(t.seats, (std::vector<SeatPosition>{{0.0f, 0.0f}}));
  EXPECT_TRUE(t.seat_entities.empty());
  EXPECT_EQ(t.acceleration, 10.0f);
  EXPECT_EQ(t.static_side_friction, 0.1f);
  EXPECT_EQ(t.friction, 0.1f);
  EXPECT_EQ(t.horizontal_input_modifier, 1.0f);
  EXPECT_EQ(t.disabled_friction, 0.4f);
  EXPECT_EQ(t.max_speed_friction, 0.1f);
  EXPECT_EQ(t.max_speed_backward_k, 0.5f);
  EXPECT_EQ(t.collision_damage, 10.0f);
  EXPECT_EQ(t.collision_push, 5.0f);
  EXPECT_EQ(t.collision_self_damage_coef, 1.0f);
  EXPECT_EQ(t.snow_friction_coef, 4.0f);
  EXPECT_EQ(t.snow_speed_coef, 0.9f);
  for (const auto* field : {&t.steering, &t.gas}) {
    EXPECT_EQ(field->value, 0.0f);
    EXPECT_TRUE(field->is_setted);
    EXPECT_FALSE(field->dirty);
  }
  EXPECT_EQ(t.last_velocity, Vec2{});
}

TEST(TransportSettings, SeatListIsTakenWholeOrNotAtAll) {
  const std::vector<SeatPosition> kPreset{{0.0f, 0.0f}};
  struct Case {
    const char* section;
    std::vector<SeatPosition> expected;
  };
  const Case cases[] = {
      {R"({"seats": []})", {}},
      {R"({"seats": [{"x": 1.5}, {"y": -2}]})", {{1.5f, 0.0f}, {0.0f, -2.0f}}},
      {R"({"seats": [{}]})", {{0.0f, 0.0f}}},
      {R"({"seats": [{"x": 1, "y": 2, "z": 3}, {"x": -1, "y": 2}]})", {{1.0f, 2.0f}, {-1.0f, 2.0f}}},
      {R"({"seats": [3]})", kPreset},
      {R"({"seats": [{"x": 1}, 3]})", kPreset},
      {R"({"seats": [{"x": "left"}]})", kPreset},
      {R"({"seats": [{"x": 1, "z": true}]})", kPreset},
      {R"({"seats": [{"x": [1]}]})", kPreset},
      {R"({"seats": [[1, 2]]})", kPreset},
      {R"({"seats": {"x": 1}})", kPreset},
      {R"({"seats": 2})", kPreset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(read_car(c.section).seats, c.expected);
  }
}

TEST(TransportSettings, EachNumberKeyFillsItsFieldAlone) {
  struct Case {
    const char* section;
    float TransportComponent::*field;
    float expected;
  };
  const Case cases[] = {
      {R"({"engine": {"acceleration": 12}})", &TransportComponent::acceleration, 12.0f},
      {R"({"engine": {"acceleration": "fast"}})", &TransportComponent::acceleration, 10.0f},
      {R"({"engine": {"acceleration": [12]}})", &TransportComponent::acceleration, 10.0f},
      {R"({"static_side_friction": 0.25})", &TransportComponent::static_side_friction, 0.25f},
      {R"({"engine": {"friction": 0.3}})", &TransportComponent::friction, 0.3f},
      {R"({"engine": {"horizontal_input_modifier": 2}})", &TransportComponent::horizontal_input_modifier, 2.0f},
      {R"({"engine": {"disabled_friction": 0.5}})", &TransportComponent::disabled_friction, 0.5f},
      {R"({"engine": {"max_speed_friction": 0.2}})", &TransportComponent::max_speed_friction, 0.2f},
      {R"({"engine": {"max_speed_backward_k": 0.75}})", &TransportComponent::max_speed_backward_k, 0.75f},
      {R"({"collision": {"damage": 30}})", &TransportComponent::collision_damage, 30.0f},
      {R"({"collision": {"push": 7.5}})", &TransportComponent::collision_push, 7.5f},
      {R"({"collision": {"self_damage_coef": 0.5}})", &TransportComponent::collision_self_damage_coef, 0.5f},
      {R"({"snow_friction_coef": 3})", &TransportComponent::snow_friction_coef, 3.0f},
      {R"({"snow_speed_coef": 0.8})", &TransportComponent::snow_speed_coef, 0.8f},
      // The engine keys live under "engine", the friction on snow does not.
      {R"({"acceleration": 12})", &TransportComponent::acceleration, 10.0f},
      {R"({"engine": {"snow_speed_coef": 0.5}})", &TransportComponent::snow_speed_coef, 0.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(read_car(c.section).*c.field, c.expected);
  }
}

TEST(TransportSettings, OneBadKeyLeavesTheOthersRead) {
  const TransportComponent t =
      read_car(R"({"seats": [1], "engine": {"acceleration": "x", "friction": 0.2}, "collision": {"push": 9}})");
  EXPECT_EQ(t.seats.size(), 1u);
  EXPECT_EQ(t.acceleration, 10.0f);
  EXPECT_EQ(t.friction, 0.2f);
  EXPECT_EQ(t.collision_push, 9.0f);
}

TEST(TransportSettings, PushOnMountImpulse) {
  struct Case {
    const char* section;
    float expected;
  };
  const Case cases[] = {
      {R"({})", 0.0f},
      {R"({"push_on_mount": {"impulse": 4}})", 4.0f},
      {R"({"push_on_mount": {"impulse": "hard"}})", 0.0f},
      {R"({"push_on_mount": 4})", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    TransportPushOnMountComponent push;
    modules::transport::read_push_on_mount_component(push, "entities.sleigh",
                                                     testing::entity_section_config("sleigh", c.section));
    EXPECT_EQ(push.impulse, c.expected);
  }
}

TEST(TransportSeatSettings, ModeComesFromItsWordsOnly) {
  struct Case {
    const char* section;
    TransportSeatMode expected;
  };
  const Case cases[] = {
      {R"({})", TransportSeatMode::Locked},
      {R"({"seat_mode": "locked"})", TransportSeatMode::Locked},
      {R"({"seat_mode": "free"})", TransportSeatMode::Free},
      {R"({"seat_mode": "FREE"})", TransportSeatMode::Free},
      {R"({"seat_mode": "ShootForward"})", TransportSeatMode::ShootForward},
      {R"({"seat_mode": "shoot_forward"})", TransportSeatMode::Locked},
      {R"({"seat_mode": " free"})", TransportSeatMode::Locked},
      {R"({"seat_mode": 2})", TransportSeatMode::Locked},
      {R"({"seat_mode": ["free"]})", TransportSeatMode::Locked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    TransportSeatComponent seat;
    modules::transport::read_transport_seat_component(seat, "entities.transport_seat_free",
                                                      testing::entity_section_config("transport_seat_free", c.section));
    EXPECT_EQ(seat.mode, c.expected);
    EXPECT_FALSE(seat.occupant.has_value());
  }
}

TEST(TransportSeatSettings, AFreeSeatKeepsItsModeWhenTheKeyFails) {
  TransportSeatComponent seat;
  seat.mode = TransportSeatMode::Free;
  modules::transport::read_transport_seat_component(
      seat, "entities.transport_seat_free", testing::entity_section_config("transport_seat_free", R"({"seat_mode": "x"})"));
  EXPECT_EQ(seat.mode, TransportSeatMode::Free);
}

TEST(TransportSeatSettings, SeatModeErrors) {
  const Config config = testing::entity_section_config("seat", R"({"good": "Free", "bad": "shoot_forward", "number": 3})");
  auto good = modules::transport::read_seat_mode(config, "entities.seat.good");
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(*good, TransportSeatMode::Free);

  auto bad = modules::transport::read_seat_mode(config, "entities.seat.bad");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "Can't parse seat mode");

  // Not text or absent: the getter's own error, not the parse error.
  for (const char* key : {"entities.seat.number", "entities.seat.missing"}) {
    SCOPED_TRACE(key);
    auto result = modules::transport::read_seat_mode(config, key);
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error(), "Can't parse seat mode");
  }

  EXPECT_EQ(*modules::transport::parse_seat_mode("LOCKED"), TransportSeatMode::Locked);
  EXPECT_EQ(*modules::transport::parse_seat_mode("shootforward"), TransportSeatMode::ShootForward);
  for (const char* text : {"", "shoot_forward", "free ", "lock"}) {
    SCOPED_TRACE(text);
    auto result = modules::transport::parse_seat_mode(text);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "no match");
  }
}

}  // namespace
}  // namespace velmoran

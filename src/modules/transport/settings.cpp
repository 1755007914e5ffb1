#include "modules/transport/settings.h"

#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::transport {
namespace {

// A number inside a seat table, as the configuration converts numbers.
std::optional<float> seat_number(const nlohmann::json& value) {
  if (value.is_structured() || value.is_boolean()) return std::nullopt;
  const auto number = json_to_f64(value);
  if (!number) return std::nullopt;
  return static_cast<float>(*number);
}

// Every element a table whose values are all numbers; "x" and "y" give the
// seat (a missing one 0), other keys are ignored.
Expected<std::vector<SeatPosition>> read_seat_positions(const Config& config, const std::string& key) {
  const ConfigNode* node = config.node(key);
  if (!node) return fail("missing " + key);
  if (node->kind() != ConfigNode::Kind::array) return fail(key + " is not a sequence");
  std::vector<SeatPosition> seats;
  seats.reserve(node->value.size());
  for (const nlohmann::json& element : node->value) {
    if (!element.is_object()) return fail(key + " holds an element that is not a table");
    SeatPosition seat;
    for (const auto& [name, value] : element.items()) {
      const auto number = seat_number(value);
      if (!number) return fail(key + " holds a seat whose " + name + " is not a number");
      if (name == "x") seat.x = *number;
      if (name == "y") seat.y = *number;
    }
    seats.push_back(seat);
  }
  return seats;
}

void read_seats(const Config& config, const std::string& key, TransportComponent& transport) {
  if (auto seats = read_seat_positions(config, key)) {
    transport.seats = std::move(*seats);
  } else {
    settings::refuse_when_strict(config, key, "a list of seats with numbers \"x\" and \"y\" (" + seats.error() + ")");
  }
}

constexpr settings::Key<TransportComponent> kTransportKeys[] = {
    {".seats", &read_seats},
    settings::field<&TransportComponent::acceleration>(".engine.acceleration"),
    settings::field<&TransportComponent::static_side_friction>(".static_side_friction"),
    settings::field<&TransportComponent::friction>(".engine.friction"),
    settings::field<&TransportComponent::horizontal_input_modifier>(".engine.horizontal_input_modifier"),
    settings::field<&TransportComponent::disabled_friction>(".engine.disabled_friction"),
    settings::field<&TransportComponent::max_speed_friction>(".engine.max_speed_friction"),
    settings::field<&TransportComponent::max_speed_backward_k>(".engine.max_speed_backward_k"),
    settings::field<&TransportComponent::collision_damage>(".collision.damage"),
    settings::field<&TransportComponent::collision_push>(".collision.push"),
    settings::field<&TransportComponent::collision_self_damage_coef>(".collision.self_damage_coef"),
    settings::field<&TransportComponent::snow_friction_coef>(".snow_friction_coef"),
    settings::field<&TransportComponent::snow_speed_coef>(".snow_speed_coef"),
};

constexpr settings::Key<TransportPushOnMountComponent> kPushKeys[] = {
    settings::field<&TransportPushOnMountComponent::impulse>(".push_on_mount.impulse"),
};

void read_mode(const Config& config, const std::string& key, TransportSeatComponent& seat) {
  if (auto mode = read_seat_mode(config, key)) {
    seat.mode = *mode;
  } else {
    settings::refuse_when_strict(config, key, "\"locked\", \"free\" or \"shootforward\"");
  }
}

constexpr settings::Key<TransportSeatComponent> kSeatKeys[] = {
    {".seat_mode", &read_mode},
};

}  // namespace

void read_transport_component(TransportComponent& transport, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kTransportKeys), transport, prefix, config);
}

void read_push_on_mount_component(TransportPushOnMountComponent& push, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kPushKeys), push, prefix, config);
}

void read_transport_seat_component(TransportSeatComponent& seat, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kSeatKeys), seat, prefix, config);
}

Expected<TransportSeatMode> read_seat_mode(const Config& config, std::string_view key) {
  auto text = config.get_string(key);
  if (!text) return fail(text.error());
  if (auto mode = parse_seat_mode(*text)) return *mode;
  return fail("Can't parse seat mode");
}

Expected<TransportSeatMode> parse_seat_mode(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lowered == "locked") return TransportSeatMode::Locked;
  if (lowered == "free") return TransportSeatMode::Free;
  if (lowered == "shootforward") return TransportSeatMode::ShootForward;
  return fail("no match");
}

}  // namespace velmoran::modules::transport

#pragma once
// The readers of the vehicle and seat settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/transport/components.h"
#include "utils/expected.h"

namespace velmoran::modules::transport {

// Reads, under the vehicle kind's prefix and in this order, ".seats" (a list
// of tables with the numbers "x" and "y", a missing one 0; the list is taken
// whole or not at all, an empty list included), ".engine.acceleration",
// ".static_side_friction", ".engine.friction",
// ".engine.horizontal_input_modifier", ".engine.disabled_friction",
// ".engine.max_speed_friction", ".engine.max_speed_backward_k",
// ".collision.damage", ".collision.push", ".collision.self_damage_coef",
// ".snow_friction_coef" and ".snow_speed_coef". Absent or unreadable: unchanged.
void read_transport_component(TransportComponent& transport, std::string_view prefix, const Config& config);

// "<prefix>.push_on_mount.impulse". Absent or unreadable: unchanged.
void read_push_on_mount_component(TransportPushOnMountComponent& push, std::string_view prefix, const Config& config);

// "<prefix>.seat_mode" through read_seat_mode. Absent or unreadable: unchanged.
void read_transport_seat_component(TransportSeatComponent& seat, std::string_view prefix, const Config& config);

// The seat mode at the full key: the getter's error when it reads no text,
// "Can't parse seat mode" when the text names no mode.
Expected<TransportSeatMode> read_seat_mode(const Config& config, std::string_view key);

// "locked", "free" or "shootforward", in any case; anything else is "no match".
Expected<TransportSeatMode> parse_seat_mode(std::string_view text);

}  // namespace velmoran::modules::transport

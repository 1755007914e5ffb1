#pragma once
// Readers that turn an entity kind's settings into physics records.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/physics/collision_groups.h"
#include "modules/physics/components.h"
#include "modules/physics/shape.h"
#include "utils/expected.h"

namespace velmoran::modules::physics {

// Reads "<key>.shape": "circle" with "<key>.radius", or "cuboid" with
// "<key>.width" and "<key>.height" (half extents are half of those). Any
// other word (exact, case-sensitive) is the error "not implemented"; a
// missing or unreadable value gives the configuration's error.
Expected<CollisionShape> read_shape(const Config& config, std::string_view key);

// The masks of the kind named at `key`; an unknown name gives "defaultgroup".
// A missing key or a value that is not text gives the configuration's error.
Expected<CollisionGroups> read_collision_group_setting(const Config& config, std::string_view key);

// Overwrites the fields of `component` from "<prefix>.physics.*"; absent or
// unreadable values keep what the component holds. Fails only on a shape of
// a kind the server cannot build ("not implemented").
Expected<bool> read_physics_settings(const Config& config, std::string_view prefix, PhysicsComponent& component);

// The same for "<prefix>.sensor.shape" and "<prefix>.sensor.collision_group".
Expected<bool> read_sensor_settings(const Config& config, std::string_view prefix, SensorComponent& component);

// "<prefix>.physics.damage_to_speed_rate" and "..._max"; absent keys keep the values.
void read_damage_to_speed_settings(const Config& config, std::string_view prefix, DamageToSpeedComponent& component);

}  // namespace velmoran::modules::physics

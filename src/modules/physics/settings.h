#pragma once
// Readers that fill an entity kind's physics records from its settings. A
// missing or unusable key keeps the field the builder preset; a shape kind
// other than "circle" or "cuboid" throws settings::SettingsError naming the key.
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

// "<key>.restitution" and "<key>.friction", 0.0 each when missing or unusable.
PhysicsMaterial read_physics_material(const Config& config, std::string_view key);

// Overwrites `physics` from "<prefix>.physics.*". The material is always
// rebuilt from its two keys; every other field keeps its value when its key
// is missing or unusable.
void read_physics_settings(PhysicsComponent& physics, std::string_view prefix, const Config& config);

// new_physics_component() filled by read_physics_settings.
PhysicsComponent physics_component_from_settings(std::string_view prefix, const Config& config);

// "<prefix>.sensor.shape" and "<prefix>.sensor.collision_group".
void read_sensor_component(SensorComponent& sensor, std::string_view prefix, const Config& config);

// "<prefix>.physics.damage_to_speed_rate" and "..._max".
void read_damage_to_speed_component(DamageToSpeedComponent& component, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::physics

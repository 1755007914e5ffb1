#include "modules/physics/settings.h"

#include <string>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::physics {
namespace {

using settings::settings_key;

// A present shape section replaces `out` when it reads; one naming a kind the
// server cannot build stops start-up rather than leaving the preset in place.
void read_shape_section(const Config& config, const std::string& key, CollisionShape& out) {
  auto shape = read_shape(config, key);
  if (shape) {
    out = *shape;
  } else if (shape.error() == "not implemented") {
    throw settings::SettingsError(key + ".shape", "\"" + config.string_or(key + ".shape", "") +
                                                      "\" is no shape kind (circle or cuboid)");
  } else {
    settings::refuse_when_strict(config, key, "a circle with a radius or a cuboid with a width and a height");
  }
}

void read_groups(const Config& config, const std::string& key, CollisionGroups& out) {
  if (auto groups = read_collision_group_setting(config, key)) {
    out = *groups;
  } else {
    settings::refuse_when_strict(config, key, "a collision group name");
  }
}

template <class Component>
void read_shape_row(const Config& config, const std::string& key, Component& c) {
  read_shape_section(config, key, c.shape);
}
template <class Component>
void read_groups_row(const Config& config, const std::string& key, Component& c) {
  read_groups(config, key, c.collision_groups);
}

void read_material_row(const Config& config, const std::string& key, PhysicsComponent& c) {
  c.material = read_physics_material(config, key);
}

constexpr settings::Key<PhysicsComponent> kPhysicsKeys[] = {
    {".physics.material", &read_material_row},
    settings::field<&PhysicsComponent::earth_friction>(".physics.earth_friction"),
    settings::field<&PhysicsComponent::angular_friction>(".physics.angular_friction"),
    settings::field<&PhysicsComponent::fixed_angle>(".physics.fixed_angle"),
    {".physics.shape", &read_shape_row<PhysicsComponent>},
    {".physics.collision_group", &read_groups_row<PhysicsComponent>},
    settings::field<&PhysicsComponent::is_static>(".physics.is_static"),
    settings::field<&PhysicsComponent::is_sensor>(".physics.is_sensor"),
    settings::field<&PhysicsComponent::ccd>(".physics.ccd"),
    settings::field<&PhysicsComponent::inertia>(".physics.inertia"),
};

constexpr settings::Key<SensorComponent> kSensorKeys[] = {
    {".sensor.shape", &read_shape_row<SensorComponent>},
    {".sensor.collision_group", &read_groups_row<SensorComponent>},
};

constexpr settings::Key<DamageToSpeedComponent> kDamageToSpeedKeys[] = {
    settings::field<&DamageToSpeedComponent::rate>(".physics.damage_to_speed_rate"),
    settings::field<&DamageToSpeedComponent::max>(".physics.damage_to_speed_max"),
};

}  // namespace

Expected<CollisionShape> read_shape(const Config& config, std::string_view key) {
  const auto kind = config.get_string(settings_key(key, ".shape"));
  if (!kind) return fail(kind.error());
  if (*kind == "circle") {
    const auto radius = config.get_f64(settings_key(key, ".radius"));
    if (!radius) return fail(radius.error());
    return CollisionShape::circle(static_cast<float>(*radius));
  }
  if (*kind == "cuboid") {
    const auto width = config.get_f64(settings_key(key, ".width"));
    if (!width) return fail(width.error());
    const auto height = config.get_f64(settings_key(key, ".height"));
    if (!height) return fail(height.error());
    return CollisionShape::rectangle(static_cast<float>(*width * 0.5), static_cast<float>(*height * 0.5));
  }
  return fail("not implemented");
}

Expected<CollisionGroups> read_collision_group_setting(const Config& config, std::string_view key) {
  const auto text = config.get_string(key);
  if (!text) return fail(text.error());
  const auto kind = parse_collision_group_kind(*text);
  return collision_groups_for(kind ? *kind : CollisionGroupKind::DefaultGroup);
}

PhysicsMaterial read_physics_material(const Config& config, std::string_view key) {
  PhysicsMaterial material;
  settings::read_value(config, settings_key(key, ".restitution"), material.restitution);
  settings::read_value(config, settings_key(key, ".friction"), material.friction);
  return material;
}

void read_physics_settings(PhysicsComponent& physics, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kPhysicsKeys), physics, prefix, config);
}

PhysicsComponent physics_component_from_settings(std::string_view prefix, const Config& config) {
  PhysicsComponent physics = new_physics_component();
  read_physics_settings(physics, prefix, config);
  return physics;
}

void read_sensor_component(SensorComponent& sensor, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kSensorKeys), sensor, prefix, config);
}

void read_damage_to_speed_component(DamageToSpeedComponent& component, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kDamageToSpeedKeys), component, prefix, config);
}

}  // namespace velmoran::modules::physics

#include "modules/physics/settings.h"

#include <string>

namespace velmoran::modules::physics {
namespace {

std::string join(std::string_view a, std::string_view b) {
  std::string s(a);
  s += b;
  return s;
}

void read_f32(const Config& config, const std::string& key, float& out) {
  if (auto v = config.get_f64(key)) out = static_cast<float>(*v);
}

void read_bool(const Config& config, const std::string& key, bool& out) {
  if (auto v = config.get_bool(key)) out = *v;
}

// The shape section if present; a section of an unknown kind is an error.
Expected<bool> read_optional_shape(const Config& config, const std::string& key, CollisionShape& out) {
  if (!config.contains(key)) return true;
  auto shape = read_shape(config, key);
  if (shape) {
    out = *shape;
  } else if (shape.error() == "not implemented") {
    return fail(shape.error());
  }
  return true;
}

}  // namespace

Expected<CollisionShape> read_shape(const Config& config, std::string_view key) {
  const auto kind = config.get_string(join(key, ".shape"));
  if (!kind) return fail(kind.error());
  if (*kind == "circle") {
    const auto radius = config.get_f64(join(key, ".radius"));
    if (!radius) return fail(radius.error());
    return CollisionShape::circle(static_cast<float>(*radius));
  }
  if (*kind == "cuboid") {
    const auto width = config.get_f64(join(key, ".width"));
    if (!width) return fail(width.error());
    const auto height = config.get_f64(join(key, ".height"));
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

Expected<bool> read_physics_settings(const Config& config, std::string_view prefix, PhysicsComponent& c) {
  const std::string p = join(prefix, ".physics");
  const std::string material = p + ".material";
  if (config.contains(material)) {
    c.material.restitution = static_cast<float>(config.f64_or(material + ".restitution", 0.0));
    c.material.friction = static_cast<float>(config.f64_or(material + ".friction", 0.0));
  }
  read_f32(config, p + ".earth_friction", c.earth_friction);
  read_f32(config, p + ".angular_friction", c.angular_friction);
  read_bool(config, p + ".fixed_angle", c.fixed_angle);
  auto shape = read_optional_shape(config, p + ".shape", c.shape);
  if (!shape) return shape;
  if (auto groups = read_collision_group_setting(config, p + ".collision_group")) c.collision_groups = *groups;
  read_bool(config, p + ".is_static", c.is_static);
  read_bool(config, p + ".is_sensor", c.is_sensor);
  read_bool(config, p + ".ccd", c.ccd);
  read_f32(config, p + ".inertia", c.inertia);
  return true;
}

Expected<bool> read_sensor_settings(const Config& config, std::string_view prefix, SensorComponent& c) {
  const std::string p = join(prefix, ".sensor");
  auto shape = read_optional_shape(config, p + ".shape", c.shape);
  if (!shape) return shape;
  if (auto groups = read_collision_group_setting(config, p + ".collision_group")) c.collision_groups = *groups;
  return true;
}

void read_damage_to_speed_settings(const Config& config, std::string_view prefix, DamageToSpeedComponent& c) {
  const std::string p = join(prefix, ".physics");
  read_f32(config, p + ".damage_to_speed_rate", c.rate);
  read_f32(config, p + ".damage_to_speed_max", c.max);
}

}  // namespace velmoran::modules::physics

#include "modules/physics/components.h"

namespace velmoran::modules::physics {

PhysicsComponent new_physics_component() { return PhysicsComponent{}; }

SensorComponent new_sensor_component() { return SensorComponent{}; }

float physics_shape_radius(const PhysicsComponent& component) {
  return component.shape.kind() == ShapeKind::Circle ? component.shape.radius() : 0.0f;
}

}  // namespace velmoran::modules::physics

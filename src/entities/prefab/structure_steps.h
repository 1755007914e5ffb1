#pragma once
// The steps of the components only the player's structures carry: doors and
// their sensors, reflecting walls, shooting towers and fire-watcher towers.
#include "entities/prefab/prefab.h"
#include "entities/prefab/steps.h"
#include "modules/autodoors/components.h"
#include "modules/bullet/components.h"
#include "modules/environment/components.h"
#include "modules/environment/settings.h"
#include "modules/interaction/components.h"
#include "modules/inventory/item_kinds.h"
#include "modules/physics/components.h"
#include "modules/physics/settings.h"
#include "modules/tower/components.h"
#include "modules/tower/settings.h"

namespace velmoran::entities::prefab {

// Closed; the first replication sends it.
template <>
struct Step<modules::interaction::DoorComponent> {
  static void preset(modules::interaction::DoorComponent& door, const BuildContext&) {
    door.is_opened.value = false;
    fresh(door.is_opened);
  }
  static void read(modules::interaction::DoorComponent&, const BuildContext&) {}
};

// Nobody inside, no hold.
template <>
struct Step<modules::autodoors::AutomaticDoorComponent> {
  static void preset(modules::autodoors::AutomaticDoorComponent& door, const BuildContext&) {
    door = modules::autodoors::AutomaticDoorComponent{};
  }
  static void read(modules::autodoors::AutomaticDoorComponent&, const BuildContext&) {}
};

// A 2 by 2 square in the default group, then ".sensor.shape" and
// ".sensor.collision_group".
template <>
struct Step<modules::physics::SensorComponent> {
  static void preset(modules::physics::SensorComponent& sensor, const BuildContext&) {
    sensor = modules::physics::new_sensor_component();
  }
  static void read(modules::physics::SensorComponent& sensor, const BuildContext& context) {
    modules::physics::read_sensor_component(sensor, context.prefix, context.config);
  }
};

// Sends bullets back the way they came, not at their shooter; no setting.
template <>
struct Step<modules::bullet::ReflectBulletComponent> {
  static void preset(modules::bullet::ReflectBulletComponent& reflect, const BuildContext&) {
    reflect.toward_parent = false;
  }
  static void read(modules::bullet::ReflectBulletComponent&, const BuildContext&) {}
};

// No reload and the sword as its weapon until ".tower.timeout" and
// ".behavior.weapon" say otherwise. The sword fires nothing: a tower shoots
// only with a ranged weapon from its settings.
template <>
struct Step<modules::tower::TowerComponent> {
  static void preset(modules::tower::TowerComponent& tower, const BuildContext&) {
    tower = modules::tower::TowerComponent{};
    tower.weapon = modules::inventory::item::Sword;
  }
  static void read(modules::tower::TowerComponent& tower, const BuildContext& context) {
    modules::tower::read_tower_settings(tower, context.prefix, context.config);
  }
};

// Not turned, not spraying, no reach until ".tower.*" gives it.
template <>
struct Step<modules::environment::FireTowerComponent> {
  static void preset(modules::environment::FireTowerComponent& tower, const BuildContext&) {
    tower = modules::environment::FireTowerComponent{};
    fresh(tower.current_angle);
  }
  static void read(modules::environment::FireTowerComponent& tower, const BuildContext& context) {
    modules::environment::read_fire_tower_component(tower, context.prefix, context.config);
  }
};

}  // namespace velmoran::entities::prefab

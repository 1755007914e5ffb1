#pragma once
// The common ground of the electricity tests: a world with a small grid, the
// network step and the steps that answer power changes, and parts placed by
// grid cell. Parts are made of the components the rules read and nothing
// else, so each test isolates a rule; the parts' prefabs wired into a circuit
// are tested with the entities.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/ecs/system.h"
#include "modules/electricity/grid.h"
#include "modules/electricity/systems/electric_doors.h"
#include "modules/electricity/systems/electricity.h"
#include "modules/electricity/systems/hide_when_power_off.h"

namespace velmoran::modules::electricity::testing {

// Power of one part: what it adds, what it draws, whether it is switched on.
struct Power {
  std::int32_t produce = 0;
  std::int32_t consume = 0;
  bool enabled = true;
};

inline constexpr Power kBattery{10, 0};
inline constexpr Power kFloor{0, 0};
inline constexpr Power kDoor{0, 4};

// The centre of grid cell (x, y).
inline Vec2 cell_centre(int x, int y) {
  return {(static_cast<float>(x) + 0.5f) * kElectricityCellSize, (static_cast<float>(y) + 0.5f) * kElectricityCellSize};
}

struct ElectricWorld {
  static constexpr std::size_t kColumns = 12;
  static constexpr std::size_t kRows = 8;

  ecs::World world;
  ElectricitySystem electricity;
  ElectricDoorSystem doors;
  HideWhenPowerOffSystem hide;
  ecs::ReaderId changes;

  explicit ElectricWorld(double period = 0.0, bool with_grid = true) : electricity(period) {
    ecs::ensure_access<ElectricitySystem>(world);
    ecs::ensure_access<ElectricDoorSystem>(world);
    ecs::ensure_access<HideWhenPowerOffSystem>(world);
    world.remove_resource<ElectricityTileGrid>();
    if (with_grid) insert_grid();
    world.fetch_mut<core::gameworld::Time>().delta = 0.05;
    electricity.setup(world);
    doors.setup(world);
    hide.setup(world);
    changes = world.fetch_mut<ecs::EventChannel<ElectricalPowerChangedEvent>>().register_reader();
  }

  void insert_grid() { world.insert_resource(ElectricityTileGrid::create(kColumns, kRows).value()); }

  ecs::Entity part_at(Vec2 at, Power power) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    ElectricalComponent part;
    part.produce_power = power.produce;
    part.consume_power = power.consume;
    part.enabled.value = power.enabled;
    world.insert(e, part);
    return e;
  }
  ecs::Entity part(int x, int y, Power power) { return part_at(cell_centre(x, y), power); }

  // A closed door with a body, as the electric door's builder makes it.
  ecs::Entity door(int x, int y, Power power = kDoor) {
    const ecs::Entity e = part(x, y, power);
    interaction::DoorComponent door;
    door.is_opened.dirty = true;
    world.insert(e, door);
    world.insert(e, physics::new_physics_component());
    return e;
  }

  // What the switch interaction does.
  void flip(ecs::Entity e) {
    auto* part = world.get_mut<ElectricalComponent>(e);
    part->enabled.set(!part->enabled.value);
    part->state_changed = true;
  }

  // One tick of the steps in their schedule order, after a maintenance.
  void tick() {
    world.maintain();
    doors.run(world);
    electricity.run(world);
    hide.run(world);
  }

  // The parts announced since the last call, in order.
  std::vector<ecs::Entity> announced() {
    std::vector<ecs::Entity> out;
    for (const auto& e : world.fetch<ecs::EventChannel<ElectricalPowerChangedEvent>>().read(changes)) {
      out.push_back(e.entity);
    }
    return out;
  }

  const ElectricalComponent& state(ecs::Entity e) const { return *world.get<ElectricalComponent>(e); }
  bool energized(ecs::Entity e) const { return state(e).energized.value; }
  bool overloaded(ecs::Entity e) const { return state(e).overload.value; }
  bool powered(ecs::Entity e) const { return is_powered(state(e)); }
};

}  // namespace velmoran::modules::electricity::testing

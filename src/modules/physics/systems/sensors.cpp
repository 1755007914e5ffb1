#include "modules/physics/systems/sensors.h"

#include <optional>
#include <string>

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::physics {

namespace {
// The sensor body's mass plays no part (it is static); kept for its description.
constexpr float kSensorBodyMass = 0.5f;
}  // namespace

void SensorSystem::setup(ecs::World& world) {
  auto& storage = world.register_component<SensorComponent>();
  world.register_component<TransformComponent>();
  storage.unregister_reader(reader_id_);
  reader_id_ = storage.register_reader();
  body_by_index_.clear();
}

void SensorSystem::dispose(ecs::World& world) {
  if (world.has_storage<SensorComponent>()) world.write<SensorComponent>().unregister_reader(reader_id_);
}

void SensorSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& sensors = world.write<SensorComponent>();
    const auto& transforms = world.read<TransformComponent>();
    PhysicsWorld& physics = world.fetch_mut<PhysicsWorld>();
    BodyOwnerMap& owners = world.fetch_mut<BodyOwnerMap>();
    const ecs::Entities& entities = world.entities();

    changes_.collect(sensors.read_events(reader_id_));

    changes_.removed.for_each([&](std::uint32_t index) {
      auto it = body_by_index_.find(index);
      if (it == body_by_index_.end()) return;
      owners.owners.erase(it->second);
      physics.remove_body(it->second);
      body_by_index_.erase(it);
    });

    changes_.inserted.for_each([&](std::uint32_t index) {
      const ecs::Entity e = entities.at(index);
      if (e == ecs::Entity{} || !sensors.contains_index(index) || !transforms.contains_index(index)) return;
      // An index whose earlier sensor was replaced without a removal keeps no stale body.
      if (auto old = body_by_index_.find(index); old != body_by_index_.end()) {
        owners.owners.erase(old->second);
        physics.remove_body(old->second);
      }
      SensorComponent& s = sensors.ref(index);
      const TransformComponent& t = transforms.ref(index);
      BodyDesc desc;
      desc.position = t.position.value;
      desc.angle = t.rotation.value;
      desc.status = BodyStatus::Static;
      desc.mass = kSensorBodyMass;
      std::optional<std::string> fault = body_fault(desc);
      if (!fault) fault = shape_fault(s.shape);
      if (fault) {
        refusals_.report(e, "sensor body not built", *fault);
        body_by_index_.erase(index);
        s.body.reset();
        return;
      }
      const BodyHandle body = physics.insert_body(desc);
      physics.attach_collider(body, {s.shape, PhysicsMaterial{0.0f, 0.5f}, s.collision_groups, true});
      s.body = body;
      owners.owners[body] = BodyOwner{BodyMode::Sensor, e};
      body_by_index_[index] = body;
    });
  });
}

}  // namespace velmoran::modules::physics

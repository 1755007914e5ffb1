/*
 * Queues to each connected owner its own changed state, one message per kind. A row struct names a
 * component and supplies the test of its dirty flags, the building of its message and the reset of
 * those flags. queue_row joins that component with NetworkComponent and runs the three steps in
 * that order. The pass has to come before the public change flags are cleared, because TeamRow
 * reads a flag that it shares with the public team block.
 */
#include "modules/replication/private_data.h"

#include "core/ecs/join.h"
#include "modules/building/components.h"
#include "modules/environment/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/team.msg.h"
#include "modules/network/protos/wrappers.msg.h"
#include "modules/stamina/components.h"
#include "modules/teams/components.h"

namespace velmoran::modules::replication {
namespace {

using network::NetworkComponent;

// Each row: the trigger, the message and the reset of the trigger.
struct StaminaRow {
  using Component = stamina::StaminaComponent;
  // Either flag sends both values: if max_stamina goes from 100 to 120 while stamina stays at 40,
  // the message carries 40 and 120.
  static bool triggered(const Component& c) { return c.stamina.dirty || c.max_stamina.dirty; }
  static protos::StaminaComponentRepl message(const Component& c) {
    protos::StaminaComponentRepl m;
    m.stamina = protos::FloatValue(c.stamina.value);
    m.max_stamina = protos::FloatValue(c.max_stamina.value);
    return m;
  }
  // Both flags go down together because the message carried both values; one left set would send
  // the same pair again in the next run.
  static void reset(Component& c) {
    c.stamina.dirty = false;
    c.max_stamina.dirty = false;
  }
};

struct TemperatureRow {
  using Component = environment::TemperatureComponent;
  static bool triggered(const Component& c) { return c.temperature.dirty; }
  static protos::TemperatureComponentRepl message(const Component& c) {
    protos::TemperatureComponentRepl m;
    m.temperature = protos::FloatValue(c.temperature.value);
    return m;
  }
  static void reset(Component& c) { c.temperature.dirty = false; }
};

struct RadiationRow {
  using Component = environment::RadiationComponent;
  static bool triggered(const Component& c) { return c.radiation.dirty; }
  static protos::RadiationComponentRepl message(const Component& c) {
    protos::RadiationComponentRepl m;
    m.radiation = protos::FloatValue(c.radiation.value);
    return m;
  }
  static void reset(Component& c) { c.radiation.dirty = false; }
};

struct BuildZoneRow {
  using Component = building::BuildZoneSensorComponent;
  static bool triggered(const Component& c) { return c.tags.dirty; }
  static protos::BuildZoneSensorComponentRepl message(const Component& c) {
    protos::BuildZoneSensorComponentRepl m;
    m.tags.reserve(c.tags.value.size());
    // The whole list is sent, not the difference: when tags {1, 2} become {2}, the message holds
    // just 2, and an emptied list gives a message without tags.
    for (const std::uint8_t tag : c.tags.value) m.tags.push_back(tag);
    return m;
  }
  static void reset(Component& c) { c.tags.dirty = false; }
};

struct BorderRow {
  using Component = environment::BorderControllerComponent;
  static bool triggered(const Component& c) { return c.is_in_borders.dirty; }
  static protos::BorderControllerComponentRepl message(const Component& c) {
    protos::BorderControllerComponentRepl m;
    // The wrapper lets false arrive as a present value, whereas a plain proto3 bool is left out at
    // false.
    m.is_in_borders = protos::BoolValue(c.is_in_borders.value);
    return m;
  }
  static void reset(Component& c) { c.is_in_borders.dirty = false; }
};

// SetTeamId carries the whole private team state, so an absent team id is
// unambiguous here: the owner is in no team.
struct TeamRow {
  using Component = teams::TeamComponent;
  // Only team_id triggers the message; is_admin goes along with whatever value it has at that
  // moment.
  static bool triggered(const Component& c) { return c.team_id.dirty; }
  static protos::SetTeamId message(const Component& c) {
    protos::SetTeamId m;
    if (c.team_id.value) m.team_id = protos::UInt64Value(*c.team_id.value);
    m.is_admin = c.is_admin.value;
    return m;
  }
  // Clearing the flag here would hide the change from the public team block, whose changes are
  // collected later in the same run.
  static void reset(Component&) {}
};

template <class Row>
void queue_row(ecs::World& world) {
  auto& networks = world.write<NetworkComponent>();
  auto& components = world.write<typename Row::Component>();
  // Read terms: only owners that get a message are touched for writing.
  ecs::join(std::as_const(networks), std::as_const(components), world.entities())
      .each([&](const NetworkComponent&, const typename Row::Component& component, ecs::Entity owner) {
        if (!Row::triggered(component)) return;
        // Both dereferences rely on the join, which yields an owner only if both storages hold it.
        // The message is built before the reset touches the component.
        network::queue_message(*networks.get_mut_index(owner.index), Row::message(component));
        Row::reset(*components.get_mut_index(owner.index));
      });
}

}  // namespace

// Without a connected owner the flags stay set, so for the first five kinds an earlier change is
// still sent once the entity has a NetworkComponent.
void queue_private_data(ecs::World& world) {
  // Every row goes to connected owners only.
  if (world.read<NetworkComponent>().size() == 0) return;
  queue_row<StaminaRow>(world);
  queue_row<TemperatureRow>(world);
  queue_row<RadiationRow>(world);
  queue_row<BuildZoneRow>(world);
  queue_row<BorderRow>(world);
  queue_row<TeamRow>(world);
}

// ReplicationSystem::setup calls this before any run, so each row has a storage to join even while
// no entity carries its component.
void register_private_storages(ecs::World& world) {
  world.register_component<stamina::StaminaComponent>();
  world.register_component<environment::TemperatureComponent>();
  world.register_component<environment::RadiationComponent>();
  world.register_component<building::BuildZoneSensorComponent>();
  world.register_component<environment::BorderControllerComponent>();
  world.register_component<teams::TeamComponent>();
}

}  // namespace velmoran::modules::replication

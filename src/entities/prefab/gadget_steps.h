#pragma once
// The steps of the components only the world gadgets carry: the scaffold's
// site, the portal's link, the ball's push and the scriptable entity's script.
#include "entities/kinds.h"
#include "entities/prefab/prefab.h"
#include "entities/prefab/steps.h"
#include "modules/building/components.h"
#include "modules/physics/components.h"
#include "modules/physics/settings.h"
#include "modules/portal/components.h"
#include "modules/script/components.h"
#include "modules/script/settings.h"

namespace velmoran::entities::prefab {

// No settings: the spectator's code holds the place of the building kind and
// both times are 0 until the build step writes them.
template <>
struct Step<modules::building::ScaffoldComponent> {
  static void preset(modules::building::ScaffoldComponent& site, const BuildContext&) {
    site = modules::building::ScaffoldComponent{};
    site.ty.value = entity_type_code(EntityType::Spectator);
    site.timeout.value = 0.0f;
    site.max_timeout.value = 0.0f;
    fresh(site.ty);
    fresh(site.timeout);
    fresh(site.max_timeout);
  }
  static void read(modules::building::ScaffoldComponent&, const BuildContext&) {}
};

// Unlinked and disabled, nobody arrived; the first replication sends "off".
template <>
struct Step<modules::portal::PortalComponent> {
  static void preset(modules::portal::PortalComponent& portal, const BuildContext&) {
    portal = modules::portal::PortalComponent{};
    portal.is_enabled.value = false;
    fresh(portal.is_enabled);
  }
  static void read(modules::portal::PortalComponent&, const BuildContext&) {}
};

// No push (rate and cap 0) until ".physics.damage_to_speed_rate" and
// ".physics.damage_to_speed_max" give one.
template <>
struct Step<modules::physics::DamageToSpeedComponent> {
  static void preset(modules::physics::DamageToSpeedComponent& push, const BuildContext&) {
    push = modules::physics::DamageToSpeedComponent{};
  }
  static void read(modules::physics::DamageToSpeedComponent& push, const BuildContext& context) {
    modules::physics::read_damage_to_speed_component(push, context.prefix, context.config);
  }
};

// No script, nothing compiled; then ".script".
template <>
struct Step<modules::script::ScriptComponent> {
  static void preset(modules::script::ScriptComponent& script, const BuildContext&) {
    script = modules::script::ScriptComponent{};
  }
  static void read(modules::script::ScriptComponent& script, const BuildContext& context) {
    modules::script::read_entity_script(script, context.prefix, context.config);
  }
};

}  // namespace velmoran::entities::prefab

/*
 * Describes the damage world module through its component table alone; the record names no systems
 * and no world setup, so adding either means filling further fields in world_module.
 */
#include "modules/damage/module.h"

#include "modules/damage/components.h"
#include "modules/damage/warden.h"

namespace velmoran::modules::damage {
namespace {

// Each row pairs a text name with a registration function for the type. The two are written
// separately, so renaming a type does not change its text.
constexpr core::gameworld::ComponentKind kKinds[] = {
    {"DamageReceiverComponent", &core::gameworld::register_kind<DamageReceiverComponent>},
    {"MirrorDamageComponent", &core::gameworld::register_kind<MirrorDamageComponent>},
    {"BuiltInShieldComponent", &core::gameworld::register_kind<BuiltInShieldComponent>},
    {"ExplosionComponent", &core::gameworld::register_kind<ExplosionComponent>},
    {"GodMarkerComponent", &core::gameworld::register_kind<GodMarkerComponent>},
    {"OneShotMarkerComponent", &core::gameworld::register_kind<OneShotMarkerComponent>},
    {"HealthWardenComponent", &core::gameworld::register_kind<HealthWardenComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "damage", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::damage

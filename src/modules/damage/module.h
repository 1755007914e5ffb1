#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::damage {
// DamageReceiverComponent, MirrorDamageComponent, BuiltInShieldComponent and
// ExplosionComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::damage

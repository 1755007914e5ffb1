#pragma once
// Readers of the combat settings of an entity kind.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/damage/components.h"

namespace velmoran::modules::damage {

// "<prefix>.damage_receiver.types": one text or a list of texts, each exactly
// "damage" or "power". When every element is one of them the receiver takes
// exactly the named amounts (an empty list: none); a missing key, another
// value or another word leaves both flags as they were. Never fails.
void read_damage_receiver_types(DamageReceiverComponent& receiver, std::string_view prefix, const Config& config);

// "<prefix>.mirror_damage.value".
void read_mirror_damage_component(MirrorDamageComponent& mirror, std::string_view prefix, const Config& config);

// "<prefix>.shield.item": an item name; a name of no item kind keeps the preset.
void read_builtin_shield_component(BuiltInShieldComponent& shield, std::string_view prefix, const Config& config);

// "<prefix>.explosion.damage", ".radius", ".push", ".ignore_shield_chance" and
// ".tag_mul" (a table from tag name to multiplier; a name of no tag throws
// settings::SettingsError naming the key).
void read_explosion_component(ExplosionComponent& explosion, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::damage

#pragma once
// The kills that the rewards of weapons and hats look at: a character whose
// health reached 0 this tick and whoever hit it last. The dark sword and the
// spawning hats all ask this one test, so a kill means the same to each.
#include <cstdint>
#include <utility>

#include "core/ecs/bitset.h"
#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "modules/damage/components.h"
#include "modules/health/components.h"
#include "modules/tags/tags.h"
#include "modules/transform/components.h"

namespace velmoran::modules::damage {

// A killed character and the entity that killed it.
struct CharacterKill {
  ecs::Entity victim;
  ecs::Entity killer;  // alive when the kill is reported
  Vec2 position;       // where the victim fell
};

// Calls `on_kill(const CharacterKill&)` for every entity that counts as a
// killed character now, in ascending index order: health 0 or less (a health
// that is no number is not), a `DamageReceiverComponent` and a
// `TransformComponent`, the tag "characters", and a last attacker that is
// still alive. What the killer must carry besides is the caller's test.
// `no_health` holds at least every index whose health is not above 0 (the
// caller's `health::NoHealthSet`, updated this tick): the others are not met.
template <class OnKill>
void for_each_character_kill(const ecs::World& world, const ecs::BitSet& no_health, OnKill&& on_kill) {
  const auto& tag_table = world.fetch<tags::Tags>();
  ecs::join(world.entities(), no_health, world.read<health::HealthComponent>(), world.read<DamageReceiverComponent>(),
            world.read<TransformComponent>())
      .each([&](ecs::Entity victim, std::uint32_t, const health::HealthComponent& health, const DamageReceiverComponent& receiver,
                const TransformComponent& transform) {
        if (!(health.health.value <= 0.0f)) return;
        if (!tag_table.has_tag(victim.index, tags::Tag::Characters)) return;
        if (!receiver.last_attacker || !world.is_alive(*receiver.last_attacker)) return;
        on_kill(CharacterKill{victim, *receiver.last_attacker, transform.position.value});
      });
}

// The same over every entity with health.
template <class OnKill>
void for_each_character_kill(const ecs::World& world, OnKill&& on_kill) {
  for_each_character_kill(world, world.read<health::HealthComponent>().mask(), std::forward<OnKill>(on_kill));
}

}  // namespace velmoran::modules::damage

#pragma once
// The creature kinds: the animals and monsters that a behaviour tree drives
// (their bundles carry a BehaviorComponent). AI units, which follow an owner
// or keep a post, are not among them.
#include <algorithm>
#include <iterator>

#include "entities/kinds.h"

namespace velmoran::entities {

inline constexpr EntityType kCreatureKinds[] = {
    EntityType::Nightmare,   EntityType::Spider,       EntityType::ChristmasGnome1, EntityType::ChristmasGnome2,
    EntityType::ChristmasGnome3, EntityType::Pig,      EntityType::Chicken,         EntityType::Rabbit,
    EntityType::Cow,         EntityType::GoldenCow,    EntityType::Bat,             EntityType::RedSpider,
    EntityType::Shadow1,     EntityType::Shadow2,      EntityType::Skeleton,        EntityType::ChristmasDeer,
    EntityType::Werewolf,    EntityType::Bear,         EntityType::HomePig,         EntityType::HomePigSmall,
    EntityType::HomeChicken, EntityType::HomeChickenSmall, EntityType::Wolf,        EntityType::WhiteBear,
    EntityType::Penguin,     EntityType::Zombie,       EntityType::Hedgehog,        EntityType::Snowman,
    EntityType::Santa,       EntityType::Moloch,       EntityType::Buffalo,         EntityType::Tortoise,
    EntityType::SpiderMother, EntityType::Boar,        EntityType::Turkey,          EntityType::Deer,
    EntityType::Fitosaur,    EntityType::SwampMonster, EntityType::SwampWorm,       EntityType::Chimera,
    EntityType::Geist,       EntityType::Slime,        EntityType::HermitCrab,
};

constexpr bool is_creature_kind(EntityType kind) {
  return std::find(std::begin(kCreatureKinds), std::end(kCreatureKinds), kind) != std::end(kCreatureKinds);
}

}  // namespace velmoran::entities

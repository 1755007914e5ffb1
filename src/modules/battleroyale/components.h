#pragma once
// The battle-royale arena: a map group built at a named place each round.
// Its main entity carries the mark; the round ends when that entity is gone.
#include "core/ecs/component.h"

namespace velmoran::modules::battleroyale {

struct BattleRoyaleComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

}  // namespace velmoran::modules::battleroyale

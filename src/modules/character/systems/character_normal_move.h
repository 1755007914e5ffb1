#pragma once
// `character_normal_move`: walks every character on foot in `Move`. Stops it
// (back to `Stay`) when the move input has ended, charges walking stamina,
// writes the wanted velocity from the move input, the tile under the
// character, its speed, its shield's weight and the low-stamina slowdown,
// and turns its body to the look direction. No settings.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/character/components.h"
#include "modules/inventory/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/stamina/components.h"
#include "modules/tiled/tilemap.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

// Below this length (strictly) the move input counts as ended.
inline constexpr float kMoveStopLength = 0.01f;

class CharacterNormalMoveSystem {
 public:
  static constexpr std::string_view name = "character_normal_move";
  static constexpr std::string_view timer_name = "CharacterNormalMoveSystem";
  using Reads = ecs::Types<core::gameworld::Time, InputComponent, physics::PhysicsComponent, SpeedComponent,
                           TransformComponent, inventory::InventoryComponent, tiled::TileMap>;
  using Writes = ecs::Types<CharacterComponent, physics::VelocityComponent, stamina::StaminaComponent,
                            physics::PhysicsWorld, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::character

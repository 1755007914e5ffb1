#pragma once
// The end notices of an action that something outside the action's own
// system replaces: getting into a seat or out of it, or losing the vehicle.
// The action's system would have sent them had the action run out; without
// them the clients would keep drawing it.
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/character/components.h"

namespace velmoran::modules::character {

// Sends what ends `state` for the character's viewers and its own client, as
// the action's own ending does:
//   - a spray, on foot or from a seat, in any phase: RPCPlayerStopSpraying
//     to every client that sees the character;
//   - a use whose wind-up the player was shown: RPCActiveSlotProgress {0, 0}
//     to the player, as an interrupted use clears its progress bar.
// Other states end silently. Call it before the state is replaced.
void announce_cut_off_action(ecs::World& world, ecs::Entity character, const CharacterState& state);

}  // namespace velmoran::modules::character

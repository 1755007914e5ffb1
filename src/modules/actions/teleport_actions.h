#pragma once
// "random_teleport": moves its targets to random free spots of the map,
// optionally of some biomes only, with a ground effect where each left and
// where it arrived.
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/record_reader.h"
#include "modules/actions/context.h"
#include "modules/actions/handler.h"
#include "modules/tiled/zones.h"

namespace velmoran::modules::actions {

// How many spots one target's search tries before it gives up.
inline constexpr int kRandomTeleportAttempts = 100;

// {biom, free_radius}: a table by name or an array of the leading fields.
// `biom` is a list of biome names (letter case ignored), empty when missing;
// `free_radius` the half side of the square that must be free of entities'
// colliders around the spot, 0 when missing.
struct ActionRandomTeleportArgs {
  std::vector<tiled::Biom> biom;
  float free_radius = 0.0f;
};
Expected<ActionRandomTeleportArgs> read_action_random_teleport_args(const records::Json& value);

// "random_teleport": the targets are the invoker (This) or the listed
// entities as they are (Entities; an empty list is nothing to act on); a
// Position is nothing to act on. Each target gets its own destination before
// the active item is checked (dry runs too): a biome drawn from `biom`
// (summer when empty), then up to kRandomTeleportAttempts spots anywhere
// strictly inside the world borders, the first on a tile of that biome whose
// square of half side `free_radius` lies inside the borders and overlaps no
// collider; (0, 0) when none is found. Then every target that is alive and
// has a transform and a live body is freed from the trap that holds it (the
// trap would otherwise put it back in the same tick) and carried there by the
// teleport step, with a ground effect at the spot it left and at the one it
// reached; the others are skipped.
struct RandomTeleportAction {
  using Args = ActionRandomTeleportArgs;
  static constexpr TargetSupport targets{.self = true, .position = true, .entities = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_random_teleport_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
               const Args& args);
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&,
                                     const Args& args);

  // Working memory: the targets and their destinations, pair by pair.
  std::vector<ecs::Entity> movers;
  std::vector<Vec2> destinations;
};

}  // namespace velmoran::modules::actions

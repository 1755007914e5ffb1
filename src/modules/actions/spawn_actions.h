#pragma once
// The native action "spawn": creates entities of one kind at the invoker, at
// a point or at each listed entity, `count` at each place, at the next world
// maintenance. Every entity it makes carries ActionSpawnMarker, which the
// spawn limit (systems/action_spawn_limit.h) keeps in check. It makes no
// players and no spectators, which belong to connections: such an
// invocation ends before anything is used, logged once per kind.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/record_reader.h"
#include "entities/kinds.h"
#include "modules/actions/context.h"
#include "modules/actions/handler.h"
#include "modules/tags/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::actions {

// The most entities one invocation may make at each place: a larger count
// fails the record, so that one invocation cannot stall a maintenance.
inline constexpr std::uint64_t kMaxSpawnCount = 1000;

// {ty (a kind's settings name, any letter case; required), count (required,
// at most kMaxSpawnCount), remove_tags (tag names, none when missing),
// remove_dropset (false when missing)}.
struct ActionSpawnArgs {
  entities::EntityType ty{};
  std::uint64_t count = 0;
  std::vector<tags::Tag> remove_tags;
  bool remove_dropset = false;
};
Expected<ActionSpawnArgs> read_action_spawn_args(const records::Json& value);

// The deferred creation: for each position in order, `count` entities of the
// kind from "entities.<name>", placed there (and their initial position),
// stripped of `remove_tags` and, with `remove_dropset`, of what their drop set
// would give; each marked. A made kind without a transform is logged once per
// kind and its entities deleted.
struct ActionSpawnJob {
  std::vector<Vec2> positions;
  ActionSpawnArgs args;
  void run(ecs::World& world) const;
};

struct SpawnAction {
  using Args = ActionSpawnArgs;
  static constexpr TargetSupport targets{.self = true, .position = true, .entities = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_spawn_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation, const Args&);
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&,
                                     const Args& args);

  std::vector<Vec2> positions;
  // The last refused total, so that a record that keeps asking for too many
  // is logged once.
  std::uint64_t refused_total = 0;
  // A player or spectator asked for, logged once each.
  bool refused_player_logged = false;
  bool refused_spectator_logged = false;
};

}  // namespace velmoran::modules::actions

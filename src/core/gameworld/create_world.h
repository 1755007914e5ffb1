#pragma once
// Creates the world of the game: its component kinds and its first resources,
// each taken from a command-line option, a configuration key or a fixed
// starting value.
//
// Adding a component kind: give the record its `ecs_storage`, then put
// `&register_kind<TheComponent>` in its row of the table in create_world.cpp
// (include its components.h) and link its module into velmoran_gameloop.
#include <span>
#include <string_view>

#include "core/argconfig/command_line.h"
#include "core/argconfig/config.h"
#include "core/argconfig/server_settings.h"
#include "core/ecs/world.h"
#include "core/gameworld/shared_world.h"
#include "utils/expected.h"

namespace velmoran::core::gameworld {

struct ComponentKind {
  std::string_view name;
  void (*register_kind)(ecs::World&);  // nullptr: not part of this build yet
};

std::span<const ComponentKind> component_kinds();

inline constexpr std::string_view kGroupDirectory = "./maps/groups/";

// Fails with the first missing required setting ("Expected key: None or
// Some(\"server.backend_url\")") or an unreadable map group folder.
Expected<SharedWorld> create_world(const CommandLine& cmd, const Config& config,
                                   std::string_view group_directory = kGroupDirectory);

}  // namespace velmoran::core::gameworld

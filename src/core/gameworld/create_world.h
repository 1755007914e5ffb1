#pragma once
// Creates the world of the game: the component kinds of its modules and its
// first resources, each taken from a command-line option, a configuration key
// or a fixed starting value, then the modules' own start-up steps.
#include <span>

#include "core/argconfig/command_line.h"
#include "core/argconfig/config.h"
#include "core/argconfig/server_settings.h"
#include "core/ecs/world.h"
#include "core/gameworld/shared_world.h"
#include "core/gameworld/world_module.h"
#include "utils/expected.h"

namespace velmoran::core::gameworld {

// Registers the modules' component kinds in the order of the kind table
// (component_kinds.h), kinds without a row after them in module order.
// Returns how many kinds of the table were registered.
std::size_t register_component_kinds(ecs::World& world, std::span<const WorldModule> modules);

// Fails with the first missing required setting ("Expected key: None or
// Some(\"server.backend_url\")") or the first failing start-up step of a
// module, in module order.
Expected<SharedWorld> create_world(const CommandLine& cmd, const Config& config, std::span<const WorldModule> modules);

}  // namespace velmoran::core::gameworld

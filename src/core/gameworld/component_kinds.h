#pragma once
// The kind table: the names of the game's component kinds in registration
// order. The world set-up registers the kinds that the world's modules provide
// (world_module.h) in this order; kinds a module provides that have no row
// here come after them, in module order. A row no module provides yet has no
// storage until a system that uses the kind is set up on the world.
#include <span>
#include <string_view>

namespace velmoran::core::gameworld {

std::span<const std::string_view> component_kind_names();

}  // namespace velmoran::core::gameworld

/*
 * Offers the two tiled component kinds to the game world as a module named "tiled", each name
 * paired with the registration function for its type.
 */
#include "modules/tiled/module.h"

#include "modules/tiled/components.h"

namespace velmoran::tiled {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"TileImageComponent", &core::gameworld::register_kind<TileImageComponent>},
    {"TiledObjectComponent", &core::gameworld::register_kind<TiledObjectComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "tiled", .component_kinds = kKinds}; }

}  // namespace velmoran::tiled

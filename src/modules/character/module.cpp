#include "modules/character/module.h"

#include "modules/character/components.h"

namespace velmoran::modules::character {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"InputComponent", &core::gameworld::register_kind<InputComponent>},
    {"CharacterComponent", &core::gameworld::register_kind<CharacterComponent>},
    {"SpeedComponent", &core::gameworld::register_kind<SpeedComponent>},
    {"GrapplingComponent", &core::gameworld::register_kind<GrapplingComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "character", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::character

#include "modules/bullet/module.h"

#include "modules/bullet/components.h"

namespace velmoran::modules::bullet {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"BulletComponent", &core::gameworld::register_kind<BulletComponent>},
    {"ReflectBulletComponent", &core::gameworld::register_kind<ReflectBulletComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "bullet", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::bullet

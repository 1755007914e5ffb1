#include "modules/tags/systems/module.h"

#include "modules/tags/systems/tag_damage_filter_system.h"

namespace velmoran::modules::tags {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<TagDamageFilterSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "tags_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::tags

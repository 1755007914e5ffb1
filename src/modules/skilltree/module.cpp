/*
 * Hands the game world a module descriptor named `skilltree`, whose callback adds SkillTreeSystem
 * to the registry it is given.
 */
#include "modules/skilltree/module.h"

#include "modules/skilltree/systems/skill_tree.h"

namespace velmoran::modules::skilltree {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<SkillTreeSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "skilltree", .register_systems = register_systems}; }

}  // namespace velmoran::modules::skilltree

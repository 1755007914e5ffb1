/*
 * Describes tags to the game world: the returned descriptor carries the component table, a
 * callback that registers the tag system and a set-up step that puts the shared tag table into the
 * world.
 */
#include "modules/tags/module.h"

#include "modules/tags/components.h"
#include "modules/tags/systems/tag.h"
#include "modules/tags/tags.h"

namespace velmoran::modules::tags {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"TagsComponent", &core::gameworld::register_kind<TagsComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<TagSystem>(registry);
}

// The table starts default-constructed, and the set-up context is not needed.
Expected<bool> insert_tag_table(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  world.insert_resource(Tags{});
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "tags", .component_kinds = kKinds, .register_systems = register_systems,
          .set_up_world = insert_tag_table};
}

}  // namespace velmoran::modules::tags

#include "entities/items.h"

#include <utility>

#include "entities/prefab/steps.h"
#include "modules/environment/settings.h"
#include "modules/inventory/settings.h"

namespace velmoran::entities {

namespace prefab {

// Empty (no item, state 0, countdown 0) with the sets and timeout of
// ".item_platform"; a fresh progress goes out with the first replication.
template <>
struct Step<modules::inventory::ItemPlatformComponent> {
  static void preset(modules::inventory::ItemPlatformComponent& platform, const BuildContext&) {
    platform = modules::inventory::ItemPlatformComponent{};
    platform.progress = {0.0f, false, true};
  }
  static void read(modules::inventory::ItemPlatformComponent& platform, const BuildContext& context) {
    modules::inventory::read_item_platform_component(platform, context.prefix, context.config);
  }
};

}  // namespace prefab

namespace {

constexpr prefab::Kind<ItemSet> kItem{
    .code = EntityType::Item,
    // Anyone may pick it up.
    .interact = {.enabled = 1,
                 .access = modules::interaction::InteractAccess::Anyone,
                 .kind = modules::interaction::InteractKind::Item,
                 .extra = 0},
    // No setting moves a new item: the systems that drop it give it its motion.
    .fix = [](ItemBundle& bundle) { std::get<modules::physics::PhysicsComponent>(bundle).initial_velocity = {}; },
};

// Shown on the minimap under its own icon.
constexpr prefab::Kind<ItemPlatformSet> kItemPlatform{
    .code = EntityType::ItemPlatform,
    .minimap = {.icon = entity_type_code(EntityType::ItemPlatform), .global = true},
};

constexpr prefab::PrefabEntry kEntries[] = {prefab::entry<kItem>(), prefab::entry<kItemPlatform>()};
static_assert(prefab::rows_make(kEntries, families::kItems),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

ItemBundle build_item(std::string_view prefix, const Config& config) {
  return prefab::try_build_kind(kItem, prefix, config);
}

ecs::Entity spawn_item(ecs::World& world, ItemBundle bundle) {
  return prefab::spawn_kind(world, EntityType::Item, std::move(bundle));
}

ecs::Entity spawn_item_lazy(ecs::World& world, ItemBundle bundle) {
  return prefab::spawn_kind_lazy(world, EntityType::Item, std::move(bundle));
}

std::span<const prefab::PrefabEntry> item_prefabs() { return kEntries; }

}  // namespace velmoran::entities

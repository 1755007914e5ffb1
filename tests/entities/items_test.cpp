// Lying items and item platforms: their components, defaults and settings,
// and the deferred spawn the drop systems use.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/gameworld/log_capture.h"
#include "entities/factory.h"
#include "entities/items.h"
#include "modules/health/components.h"
#include "prefab_world.h"

namespace velmoran::entities {
namespace {

using modules::drop::DropComponent;
using modules::id::IdComponent;
using modules::environment::LifetimeComponent;
using modules::interaction::InteractComponent;
using modules::inventory::ItemPlatformComponent;
using testing::PrefabWorld;

TEST(ItemPrefabs, BundlesInsertTheirComponentsInOrder) {
  EXPECT_EQ(testing::bundle_component_names<ItemBundle>(),
            (std::vector<std::string_view>{"EntityTypeComponent", "IdComponent", "InteractComponent",
                                           "TransformComponent", "PhysicsComponent", "DropComponent",
                                           "LifetimeComponent", "TagsComponent", "PhysicsSyncTransformMarker"}));
  EXPECT_EQ(testing::bundle_component_names<ItemPlatformBundle>(),
            (std::vector<std::string_view>{"EntityTypeComponent", "ItemPlatformComponent", "IdComponent",
                                           "TransformComponent", "PhysicsComponent", "MinimapComponent",
                                           "TagsComponent"}));
}

TEST(ItemPrefabs, AnItemFromEmptySettingsHoldsTheDefaultStack) {
  PrefabWorld w;
  const auto item = create_entity_of_type(EntityType::Item, w.world, "entities.item");
  EXPECT_EQ(w.component_count(item), 9u);
  EXPECT_EQ(w.world.get<EntityTypeComponent>(item)->kind, EntityType::Item);

  const DropComponent* drop = w.world.get<DropComponent>(item);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->item_type.value, modules::inventory::item::Sword);
  EXPECT_EQ(drop->item_count.value, 0u);
  EXPECT_FALSE(drop->lock_hash.value.has_value());
  EXPECT_FALSE(drop->source.has_value());
  EXPECT_TRUE(drop->uuid.empty());
  EXPECT_EQ(drop->durability, 0u);
  EXPECT_EQ(drop->drop_time, 0.0);
  EXPECT_FALSE(drop->collected);
  for (const bool dirty : {drop->item_type.dirty, drop->item_count.dirty, drop->lock_hash.dirty}) EXPECT_TRUE(dirty);
  for (const bool set : {drop->item_type.is_setted, drop->item_count.is_setted, drop->lock_hash.is_setted}) {
    EXPECT_FALSE(set);
  }

  EXPECT_EQ(w.world.get<LifetimeComponent>(item)->lifetime, 0.0);
  const InteractComponent* interact = w.world.get<InteractComponent>(item);
  ASSERT_NE(interact, nullptr);
  EXPECT_EQ(interact->enabled, 1);
  EXPECT_EQ(interact->access, modules::interaction::InteractAccess::Anyone);
  EXPECT_EQ(interact->kind, modules::interaction::InteractKind::Item);
  EXPECT_EQ(interact->extra, 0);
  EXPECT_EQ(w.world.get<modules::physics::PhysicsComponent>(item)->initial_velocity.x, 0.0f);
  EXPECT_FALSE(w.world.has<modules::health::HealthComponent>(item));
  EXPECT_FALSE(w.world.has<modules::minimap::MinimapComponent>(item));
}

TEST(ItemPrefabs, AnItemReadsItsLifetimeAndEveryItemGetsItsOwnId) {
  struct Case {
    const char* settings;
    double lifetime;
  } cases[] = {
      {R"({"entities": {"item": {"lifetime": 120.5}}})", 120.5},
      {R"({"entities": {"item": {"lifetime": "long"}}})", 0.0},  // not a number: the builder's 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    PrefabWorld w(c.settings);
    const ItemBundle first = build_item(kItemSettingsPrefix, w.config());
    const ItemBundle second = build_item(kItemSettingsPrefix, w.config());
    EXPECT_EQ(std::get<LifetimeComponent>(first).lifetime, c.lifetime);
    EXPECT_EQ(std::get<LifetimeComponent>(second).lifetime, c.lifetime);
    EXPECT_NE(std::get<IdComponent>(first).id, std::get<IdComponent>(second).id);
  }
}

TEST(ItemPrefabs, ADeferredItemGetsItsComponentsAtTheNextMaintenanceUnlessDeletedFirst) {
  PrefabWorld w;
  ItemBundle bundle = build_item(kItemSettingsPrefix, w.config());
  std::get<DropComponent>(bundle).item_count.value = 7;
  const ecs::Entity kept = spawn_item_lazy(w.world, std::move(bundle));
  const ecs::Entity deleted = spawn_item_lazy(w.world, build_item(kItemSettingsPrefix, w.config()));
  EXPECT_TRUE(w.world.is_alive(kept)) << "alive at once";
  EXPECT_EQ(w.component_count(kept), 0u) << "no components before the maintenance";

  velmoran::testing::LogCapture log;
  w.world.delete_entity(deleted);
  w.world.maintain();
  EXPECT_EQ(w.component_count(kept), 9u);
  EXPECT_EQ(w.world.get<DropComponent>(kept)->item_count.value, 7u);
  EXPECT_FALSE(w.world.is_alive(deleted));
  EXPECT_NE(log.text().find("was deleted before its"), std::string::npos) << log.text();
}

TEST(ItemPrefabs, APlatformStartsEmptyAndReadsItsSetsAndTimeout) {
  PrefabWorld empty;
  const auto plain = create_entity_of_type(EntityType::ItemPlatform, empty.world, "entities.itemplatform");
  EXPECT_EQ(empty.component_count(plain), 7u);
  const ItemPlatformComponent* platform = empty.world.get<ItemPlatformComponent>(plain);
  ASSERT_NE(platform, nullptr);
  EXPECT_TRUE(platform->sets.empty());
  EXPECT_EQ(platform->timeout, 0.0);
  EXPECT_EQ(platform->timer, 0.0);
  EXPECT_EQ(platform->state, 0);
  EXPECT_FALSE(platform->item.has_value());
  EXPECT_EQ(platform->progress.value, 0.0f);
  EXPECT_TRUE(platform->progress.dirty);
  EXPECT_FALSE(platform->progress.is_setted);
  const auto* minimap = empty.world.get<modules::minimap::MinimapComponent>(plain);
  ASSERT_NE(minimap, nullptr);
  EXPECT_EQ(minimap->icon, 272);
  EXPECT_TRUE(minimap->global);

  PrefabWorld set(R"({"entities": {"itemplatform": {"item_platform": {"timeout": 30}}}})");
  const auto timed = create_entity_of_type(EntityType::ItemPlatform, set.world, "entities.itemplatform");
  EXPECT_EQ(set.world.get<ItemPlatformComponent>(timed)->timeout, 30.0);
  EXPECT_EQ(set.world.get<ItemPlatformComponent>(timed)->timer, 0.0) << "no setting starts the countdown";
}

}  // namespace
}  // namespace velmoran::entities

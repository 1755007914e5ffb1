// The entity factory: every kind's prefab, the storages they insert into, and
// the two entry operations.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/argconfig/config_loader.h"
#include "core/gameworld/create_world.h"
#include "core/gameworld/log_capture.h"
#include "entities/components.h"
#include "entities/factory.h"
#include "entities/spectator.h"
#include "modules/accounts/components.h"
#include "modules/id/components.h"
#include "modules/minimap/components.h"
#include "modules/network/components.h"
#include "modules/transform/components.h"
#include "prefab_world.h"
#include "server/world_modules.h"

namespace velmoran::entities {
namespace {

using modules::id::IdComponent;
using modules::minimap::MinimapComponent;
using modules::network::NetworkComponent;

// Settings that a prefab without settings must not read.
constexpr std::string_view kSettings = R"({"entities": {
  "spawnpoint": {"health": {"start_health": 5}},
  "spectator": {"health": {"start_health": 5}},
  "areamarker": {"minimap": {"icon": 7}}}})";

// A world with seven storages registered by hand, enough for the four kinds the tests build in it:
// spawn point, area marker, bag and spectator. Inserting a component without a storage stops, so a
// prefab that gains a new component kind needs it registered here and added to component_count as
// well.
struct FactoryWorld {
  ecs::World world;
  FactoryWorld() {
    world.register_component<EntityTypeComponent>();
    world.register_component<SpawnPointComponent>();
    world.register_component<TransformComponent>();
    world.register_component<IdComponent>();
    world.register_component<NetworkComponent>();
    world.register_component<MinimapComponent>();
    world.register_component<modules::accounts::AmplitudeComponent>();
  }
  // How many of the registered kinds the entity has.
  int component_count(ecs::Entity e) {
    // Each contains() adds 0 or 1, so the sum runs from 0 for a bare entity to 7. It sees just the
    // storages named here.
    return int(world.read<EntityTypeComponent>().contains(e)) + int(world.read<SpawnPointComponent>().contains(e)) +
           int(world.read<TransformComponent>().contains(e)) + int(world.read<IdComponent>().contains(e)) +
           int(world.read<NetworkComponent>().contains(e)) + int(world.read<MinimapComponent>().contains(e)) +
           int(world.read<modules::accounts::AmplitudeComponent>().contains(e));
  }
};

// Parses the text again on each call, so the Config put in a world and the one handed to the
// factory are separate objects with equal content. value() makes a parse failure stop the test at
// once.
Config settings() { return Config::from_json_text(kSettings).value(); }

// The ASSERT leaves this helper and not the calling test; it keeps the reads below from
// dereferencing null.
void expect_default_transform(const TransformComponent* t) {
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->position.value.x, 0.0f);
  EXPECT_EQ(t->position.value.y, 0.0f);
  EXPECT_EQ(t->rotation.value, 0.0f);
  // A new transform sits at the origin yet counts as changed, so both dirty flags and
  // position_changed must start out true.
  EXPECT_TRUE(t->position.dirty);
  EXPECT_TRUE(t->rotation.dirty);
  EXPECT_TRUE(t->position_changed);
}

// The bag is the one kind here without even an EntityTypeComponent, so being alive and the trace
// line are the only signs that it was made.
TEST(EntityFactory, ABagHasNoComponentsAtAll) {
  // The capture has to exist before the entity is created, because the trace line is written
  // during creation.
  velmoran::testing::LogCapture log;
  FactoryWorld f;
  const auto bag = create_entity_of_type(EntityType::Bag, f.world, "entities.bag");
  EXPECT_TRUE(f.world.is_alive(bag));
  EXPECT_EQ(f.component_count(bag), 0);
  EXPECT_NE(log.text().find("trace|velmoran::entities|Entity spawned: Bag"), std::string::npos) << log.text();
}

// The prefixes cover each kind's own section, the other kind's section, a path that is absent, an
// empty string and a bare root. The result must be the same for all of them.
TEST(EntityFactory, SpawnPointsAndAreaMarkersIgnoreThePrefixAndTheSettings) {
  for (std::string_view prefix : {"entities.spawnpoint", "entities.areamarker", "nothing.here", "", "root"}) {
    FactoryWorld f;
    // The spawn point meets the settings through the world's resource and the marker gets them as
    // an argument, so both routes are shown to have no effect.
    f.world.insert_resource(settings());
    const auto point = create_entity_of_type(EntityType::SpawnPoint, f.world, prefix);
    // The three are the type, the spawn point and the transform. The health section offered for
    // this kind must add nothing.
    EXPECT_EQ(f.component_count(point), 3) << prefix;
    EXPECT_EQ(f.world.get<EntityTypeComponent>(point)->kind, EntityType::SpawnPoint);
    EXPECT_TRUE(f.world.read<SpawnPointComponent>().contains(point));
    expect_default_transform(f.world.get<TransformComponent>(point));

    const auto marker = create_entity_of_type_with_config(EntityType::AreaMarker, f.world, prefix, settings());
    EXPECT_EQ(f.component_count(marker), 3) << prefix;
    EXPECT_EQ(f.world.get<EntityTypeComponent>(marker)->kind, EntityType::AreaMarker);
    expect_default_transform(f.world.get<TransformComponent>(marker));
    const MinimapComponent* minimap = f.world.get<MinimapComponent>(marker);
    ASSERT_NE(minimap, nullptr);
    // The settings offer icon 7 under entities.areamarker, so getting 232 shows that the value
    // comes from the prefab itself, even when the prefix points at that section.
    EXPECT_EQ(minimap->icon, 232);
    EXPECT_TRUE(minimap->global);
    EXPECT_FALSE(minimap->night_only || minimap->hidden_from_strangers || minimap->owner_only ||
                 minimap->always_listed);
  }
}

// One operation takes its settings from the world's resource, the other from its argument. Given
// equal settings and the same prefix, the two entities must match in component count, kind,
// position and icon.
TEST(EntityFactory, BothEntryOperationsMakeTheSameEntity) {
  for (EntityType kind : {EntityType::SpawnPoint, EntityType::AreaMarker, EntityType::Bag, EntityType::Spectator}) {
    FactoryWorld f;
    f.world.insert_resource(settings());
    // The prefix comes from the kind itself, so each pass uses the section that belongs to the
    // kind being built.
    const std::string prefix = entity_config_prefix(kind);
    const auto from_world = create_entity_of_type(kind, f.world, prefix);
    const auto from_caller = create_entity_of_type_with_config(kind, f.world, prefix, settings());
    const ecs::Entity a = from_world;
    const ecs::Entity b = from_caller;
    EXPECT_EQ(f.component_count(a), f.component_count(b)) << entity_type_display_name(kind);
    const auto* type_a = f.world.get<EntityTypeComponent>(a);
    const auto* type_b = f.world.get<EntityTypeComponent>(b);
    // Comparing the two null tests accepts a component missing on both sides, as with the bag's
    // type, but fails when just one side has it. After that, checking one pointer is enough to
    // dereference both.
    ASSERT_EQ(type_a == nullptr, type_b == nullptr) << entity_type_display_name(kind);
    if (type_a != nullptr) {
      EXPECT_EQ(type_a->kind, type_b->kind);
    }
    const auto* t_a = f.world.get<TransformComponent>(a);
    const auto* t_b = f.world.get<TransformComponent>(b);
    ASSERT_EQ(t_a == nullptr, t_b == nullptr) << entity_type_display_name(kind);
    if (t_a != nullptr) {
      EXPECT_EQ(t_a->position.value.x, t_b->position.value.x);
      EXPECT_EQ(t_a->position.value.y, t_b->position.value.y);
      EXPECT_EQ(t_a->position.dirty, t_b->position.dirty);
      EXPECT_EQ(t_a->position_changed, t_b->position_changed);
    }
    // Ids are left out of the comparison on purpose: two spectators must have different ones.
    const auto* m_a = f.world.get<MinimapComponent>(a);
    const auto* m_b = f.world.get<MinimapComponent>(b);
    ASSERT_EQ(m_a == nullptr, m_b == nullptr) << entity_type_display_name(kind);
    if (m_a != nullptr) {
      EXPECT_EQ(m_a->icon, m_b->icon);
    }
  }
}

// Unlike the deferred spawn in the next test, nothing here calls maintain(): the components must
// be in place when the factory returns.
TEST(EntityFactory, ASpectatorIsCompleteAtOnceWithAFreshIdAndNoConnection) {
  velmoran::testing::LogCapture log;
  FactoryWorld f;
  f.world.insert_resource(settings());
  const auto first = create_entity_of_type(EntityType::Spectator, f.world, "entities.spectator");
  // The settings have no root section, so the second spectator is built from a prefix that finds
  // nothing and must still come out complete.
  const auto second = create_entity_of_type_with_config(EntityType::Spectator, f.world, "root", settings());
  for (ecs::Entity e : {first, second}) {
    EXPECT_EQ(f.component_count(e), 5);
    EXPECT_EQ(f.world.get<EntityTypeComponent>(e)->kind, EntityType::Spectator);
    const TransformComponent* t = f.world.get<TransformComponent>(e);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->position.value.x, 0.0f);
    EXPECT_EQ(t->rotation.value, 0.0f);
    EXPECT_FALSE(f.world.get<NetworkComponent>(e)->connection.has_value());
  }
  const std::uint64_t a = f.world.get<IdComponent>(first)->id;
  const std::uint64_t b = f.world.get<IdComponent>(second)->id;
  // A non-zero first id rules out an id left at zero, and the second must differ from it although
  // it came through the other entry operation.
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  const std::string text = log.text();
  const std::string line = "trace|velmoran::entities|Entity spawned: Spectator";
  const auto at = text.find(line);
  ASSERT_NE(at, std::string::npos);
  // Starting one character past the first match keeps the same line from being found twice, so
  // this needs a second trace line.
  EXPECT_NE(text.find(line, at + 1), std::string::npos);  // once per spectator
}

// The entity handle is valid at once, but its components wait in the world until maintain()
// applies them. Code that reads them before that finds none.
TEST(EntityFactory, TheDeferredSpectatorGetsItsComponentsAtMaintenance) {
  FactoryWorld f;
  const ecs::Entity e = spawn_spectator_lazy(f.world, build_spectator());
  EXPECT_TRUE(f.world.is_alive(e));
  EXPECT_EQ(f.component_count(e), 0);
  f.world.maintain();
  EXPECT_EQ(f.component_count(e), 5);

  // Deleted before the maintenance: the insertions find it gone.
  const ecs::Entity gone = spawn_spectator_lazy(f.world, build_spectator());
  // The insertions for this entity are already queued when it is deleted, so maintain() must
  // neither fail on them nor bring the entity back.
  f.world.delete_entity(gone);
  f.world.maintain();
  EXPECT_FALSE(f.world.is_alive(gone));
  // The one remaining id belongs to the first spectator, which is still alive. A component stored
  // for the deleted entity would make this 2.
  EXPECT_EQ(f.world.read<IdComponent>().size(), 1u);
}

// Every kind of the kinds table has its prefab, and each one made from an
// empty settings section is an entity of its own kind (the bag is bare: its
// requester gives it its components).
TEST(EntityFactory, EveryKindHasAPrefabThatMakesAnEntityOfItsKind) {
  // One world serves all the kinds, so the prefabs must also work beside entities made by earlier
  // rows.
  testing::PrefabWorld f;
  for (const auto& row : kEntityKinds) {
    SCOPED_TRACE(row.display_name);
    const auto made = create_entity_of_type(row.type, f.world, entity_config_prefix(row.type));
    // Maintenance runs before the component is read, so anything a prefab defers is applied by
    // then. It also comes before the bag is skipped, so nothing stays queued for the next row.
    f.world.maintain();
    if (row.type == EntityType::Bag) continue;
    const auto* kind = f.world.get<EntityTypeComponent>(made);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->kind, row.type);
  }
}

// The server registers the component kinds of its modules when it sets up
// the world; no kind, built from an empty or from its bundled section,
// inserts a component whose storage that set-up did not make (the insert
// would stop on the missing storage) or registers a storage of its own.
TEST(EntityFactory, EveryComponentAKindInsertsIsRegisteredAtSetUp) {
  // The path is relative, so the test depends on being run from a directory whose parent holds
  // settings.
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled.has_value()) << bundled.error();
  // The empty section exercises the builders' defaults, while the bundled one can switch on
  // components that depend on a key being present.
  const Config configs[] = {Config::from_json_text(R"({"entities": {}})").value(), *bundled};
  for (const Config& config : configs) {
    ecs::World world;
    // Registration has to come before the names are collected below, since that set is the
    // baseline against which later storages are judged.
    core::gameworld::register_component_kinds(world, server::world_modules());
    world.insert_resource(config);
    std::set<std::string_view> registered;
    for (const ecs::StorageBase* storage : world.storages()) registered.insert(storage->component_name());
    for (const EntityKindRow& row : kEntityKinds) {
      // Catching the error per row lets the remaining kinds still be checked. maintain() is inside
      // the try because a deferred insert meets a missing storage there and not at creation.
      try {
        (void)create_entity_of_type(row.type, world, entity_config_prefix(row.type));
        world.maintain();
      } catch (const std::logic_error& e) {
        ADD_FAILURE() << row.display_name << ": " << e.what();
      }
      for (const ecs::StorageBase* storage : world.storages()) {
        // insert().second is true just for a name not seen before. The name then joins the set, so
        // an extra storage is reported once, against the kind that first brought it in, and not
        // again for each later row.
        if (registered.insert(storage->component_name()).second) {
          ADD_FAILURE() << row.display_name << " registers " << storage->component_name() << " itself";
        }
      }
    }
  }
}

// No Config resource is inserted here, so creation must cope with its absence. The count matches
// the 3 that a spawn point has when settings are present.
TEST(EntityFactory, AWorldWithoutSettingsBuildsFromThePresets) {
  FactoryWorld f;
  const auto point = create_entity_of_type(EntityType::SpawnPoint, f.world, "entities.spawnpoint");
  EXPECT_EQ(f.component_count(point), 3);
}

}  // namespace
}  // namespace velmoran::entities

#include <gtest/gtest.h>

#include "core/gameworld/resources.h"
#include "modules/guid/components.h"
#include "modules/guid/systems/guid_track.h"

namespace velmoran::modules::guid {
namespace guid_track_cases {

struct GuidFixture {
  ecs::World world;
  GUIDTrackSystem system;

  GuidFixture() {
    world.register_component<GUIDComponent>();
    world.insert_resource(core::gameworld::PerfStatistics{});
    system.setup(world);
  }
  void tick() {
    system.run(world);
    world.maintain();
  }
  ecs::Entity tagged(std::string text) {
    ecs::Entity e = world.create_entity();
    world.insert(e, GUIDComponent{std::move(text)});
    return e;
  }
  std::optional<ecs::Entity> find(const std::string& text) {
    const auto& t = world.fetch<GUIDTable>().entities;
    auto it = t.find(text);
    return it == t.end() ? std::nullopt : std::optional(it->second);
  }
};

TEST(GuidTrack, RegistrationOrder) {
  GuidFixture f;
  const ecs::Entity low = f.tagged("gate");
  const ecs::Entity high = f.tagged("gate");
  const ecs::Entity empty = f.tagged("");
  f.tick();
  EXPECT_EQ(f.find("gate"), high);  // same run: the higher index wins
  EXPECT_EQ(f.find(""), empty);     // an empty text is a key like any other
  const ecs::Entity later = f.tagged("gate");
  f.tick();
  EXPECT_EQ(f.find("gate"), later);  // a later tick wins
  (void)low;
}

TEST(GuidTrack, TextChangedInPlaceKeepsTheOldEntry) {
  GuidFixture f;
  const ecs::Entity e = f.tagged("old");
  f.tick();
  f.world.get_mut<GUIDComponent>(e)->guid = "new";
  f.tick();
  EXPECT_EQ(f.find("old"), e);
  EXPECT_EQ(f.find("new"), std::nullopt);
}

TEST(GuidTrack, RemovalDropsItsOwnEntryOnly) {
  struct Case { const char* name; bool delete_entity; };
  const Case cases[] = {{"entity deleted", true}, {"component removed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GuidFixture f;
    const ecs::Entity door = f.tagged("door");
    const ecs::Entity first = f.tagged("shared");
    f.tick();
    const ecs::Entity second = f.tagged("shared");
    f.tick();
    for (ecs::Entity gone : {door, first}) {
      if (c.delete_entity) {
        f.world.delete_entity(gone);
      } else {
        f.world.remove<GUIDComponent>(gone);
      }
    }
    f.tick();
    f.tick();
    EXPECT_EQ(f.find("door"), std::nullopt);  // no stale entry naming a gone entity
    EXPECT_EQ(f.find("shared"), second);     // taken over by another entity: kept
  }
}

}  // namespace guid_track_cases
}  // namespace velmoran::modules::guid

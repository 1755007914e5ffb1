#include "modules/minimap/systems/static_minimap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <variant>
#include <vector>

#include "core/ecs/system.h"
#include "modules/network/map_data_patch.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::minimap {
namespace static_minimap_cases {

using entities::EntityType;
using PatchType = protos::MapDataPatch_PatchType;

struct Patch {
  PatchType type = PatchType::ADDED;
  std::vector<std::uint64_t> id;
  std::vector<std::int32_t> x;
  std::vector<std::int32_t> y;
  std::vector<std::uint32_t> ty;
  friend bool operator==(const Patch&, const Patch&) = default;
};

std::ostream& operator<<(std::ostream& os, const Patch& p) {
  os << "{type " << int(p.type) << ", ids";
  for (auto id : p.id) os << ' ' << id;
  os << ", x";
  for (auto v : p.x) os << ' ' << v;
  os << ", y";
  for (auto v : p.y) os << ' ' << v;
  os << ", ty";
  for (auto v : p.ty) os << ' ' << v;
  return os << '}';
}

Patch removed(std::vector<std::uint64_t> ids) { return {PatchType::REMOVED, std::move(ids), {}, {}, {}}; }

Patch decode_patch(const protos::FrameCodec& codec, const network::Bytes& frame) {
  const auto message = codec.decode_message(frame);
  const auto* patch = message.as<protos::MapDataPatch>();
  EXPECT_NE(patch, nullptr);
  if (patch == nullptr) return {};
  return {patch->patchType,
          {patch->id.begin(), patch->id.end()},
          {patch->x.begin(), patch->x.end()},
          {patch->y.begin(), patch->y.end()},
          {patch->ty.begin(), patch->ty.end()}};
}

class StaticLayerWorld {
 public:
  StaticLayerWorld() {
    ecs::ensure_access<StaticMinimapSystem>(world);
    system.setup(world);
  }

  ecs::Entity tree(Vec2 at, std::uint64_t id, bool on_layer = true) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, entities::EntityTypeComponent{EntityType::Tree});
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, id::IdComponent{id});
    if (on_layer) world.insert(e, StaticMinimapComponent{});
    return e;
  }

  void move(ecs::Entity e, Vec2 to, bool moved_flag) {
    TransformComponent* t = world.get_mut<TransformComponent>(e);
    t->position.set(to);
    t->position_changed = moved_flag;
  }

  // One tick: the system's run, then the world's maintenance. Returns the
  // patches broadcast in the run, in order.
  std::vector<Patch> tick() {
    system.run(world);
    world.maintain();
    auto& queue = world.fetch_mut<network::NetworkBroadcastQueue>();
    std::vector<Patch> out;
    for (const auto& item : queue.items) {
      EXPECT_TRUE(std::holds_alternative<network::BroadcastToAll>(item.recipients));
      out.push_back(decode_patch(codec(), std::get<network::Bytes>(item.payload)));
    }
    queue.items.clear();
    const MapDataHolder& h = holder();
    EXPECT_TRUE(h.added.empty() && h.updated.empty() && h.removed.empty()) << "the change sets end every run empty";
    return out;
  }

  const protos::FrameCodec& codec() { return world.fetch<network::NetworkCodec>().codec; }
  const MapDataHolder& holder() { return world.fetch<MapDataHolder>(); }
  std::vector<std::uint64_t> entry_ids() {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, point] : holder().entries) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  ecs::World world;
  StaticMinimapSystem system;
};

TEST(StaticMinimap, EntriesAreAddedMovedAndRemovedAsPatches) {
  StaticLayerWorld w;
  const ecs::Entity tree = w.tree({10.9f, -10.9f}, 41);
  EXPECT_EQ(w.tick(), (std::vector<Patch>{{PatchType::ADDED, {41}, {10}, {-10}, {5}}}));
  const MapPoint entry = w.holder().entries.at(41);
  EXPECT_EQ(entry.x, 10.9f);
  EXPECT_EQ(entry.y, -10.9f);
  EXPECT_EQ(entry.kind, 5);

  EXPECT_TRUE(w.tick().empty()) << "nothing changed";

  w.world.get_mut<entities::EntityTypeComponent>(tree)->kind = EntityType::SnowTree;
  w.move(tree, {20.5f, 30.5f}, /*moved_flag=*/true);
  EXPECT_EQ(w.tick(), (std::vector<Patch>{{PatchType::UPDATED, {41}, {20}, {30}, {5}}}))
      << "the kind stays the one the entity joined with";

  w.move(tree, {40.0f, 40.0f}, /*moved_flag=*/false);
  EXPECT_TRUE(w.tick().empty()) << "a transform write without a move is no change";
  EXPECT_EQ(w.holder().entries.at(41).x, 20.5f);

  w.world.get_mut<StaticMinimapComponent>(tree);  // the layer component itself reports a change
  EXPECT_EQ(w.tick(), (std::vector<Patch>{{PatchType::UPDATED, {41}, {40}, {40}, {5}}}));

  w.world.remove<StaticMinimapComponent>(tree);
  EXPECT_EQ(w.tick(), (std::vector<Patch>{removed({41})}));
  EXPECT_TRUE(w.holder().entries.empty());
}

TEST(StaticMinimap, DeletedEntityLeavesTheLayer) {
  StaticLayerWorld w;
  const ecs::Entity a = w.tree({1.0f, 1.0f}, 1);
  w.tree({2.0f, 2.0f}, 2);
  w.tick();
  w.world.delete_entity(a);
  EXPECT_TRUE(w.tick().empty()) << "the entity dies at the maintenance after this run";
  EXPECT_EQ(w.tick(), (std::vector<Patch>{removed({1})}));
  EXPECT_EQ(w.entry_ids(), (std::vector<std::uint64_t>{2}));
}

TEST(StaticMinimap, AReusedIndexNeverKeepsTheEarlierEntitysEntry) {
  struct Case {
    const char* name;
    // Runs after the first entity (id 1) was created, and returns the new one.
    std::function<void(StaticLayerWorld&, ecs::Entity)> change;
    std::vector<Patch> patches;
    std::vector<std::uint64_t> entries;
    bool first_seen = true;  // a tick runs between the first entity's creation and the change
  };
  const auto replace = [](bool new_on_layer) {
    return [new_on_layer](StaticLayerWorld& w, ecs::Entity old) {
      w.world.delete_entity(old);
      w.world.maintain();
      const ecs::Entity fresh = w.tree({7.0f, 8.0f}, 2, new_on_layer);
      ASSERT_EQ(fresh.index, old.index);
      ASSERT_NE(fresh, old);
    };
  };
  const Case cases[] = {
      {"the new entity is on the layer", replace(true),
       {{PatchType::ADDED, {2}, {7}, {8}, {5}}, removed({1})}, {2}},
      {"the new entity is off the layer", replace(false), {removed({1})}, {}},
      {"the earlier entity was never seen", replace(true), {{PatchType::ADDED, {2}, {7}, {8}, {5}}}, {2}, false},
      {"the same entity leaves and rejoins",
       [](StaticLayerWorld& w, ecs::Entity e) {
         w.world.remove<StaticMinimapComponent>(e);
         w.world.insert(e, StaticMinimapComponent{});
       },
       {{PatchType::ADDED, {1}, {3}, {4}, {5}}}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StaticLayerWorld w;
    const ecs::Entity first = w.tree({3.0f, 4.0f}, 1);
    if (c.first_seen) w.tick();
    c.change(w, first);
    EXPECT_EQ(w.tick(), c.patches);
    EXPECT_EQ(w.entry_ids(), c.entries);
    EXPECT_TRUE(w.tick().empty()) << "nothing is left over for the next run";
  }
}

TEST(StaticMinimap, EntriesThatNeverMadeItAreNotReported) {
  {
    SCOPED_TRACE("added and removed within one run: removed, with no added element");
    StaticLayerWorld w;
    const ecs::Entity tree = w.tree({1.0f, 1.0f}, 9);
    w.world.remove<StaticMinimapComponent>(tree);
    EXPECT_EQ(w.tick(), (std::vector<Patch>{{PatchType::ADDED, {}, {}, {}, {}}, removed({9})}));
    EXPECT_TRUE(w.holder().entries.empty());
  }
  {
    SCOPED_TRACE("gone before any run saw it");
    StaticLayerWorld w;
    const ecs::Entity tree = w.tree({1.0f, 1.0f}, 9);
    w.world.delete_entity(tree);
    w.world.maintain();
    EXPECT_TRUE(w.tick().empty());
  }
  {
    SCOPED_TRACE("no id: never on the layer");
    StaticLayerWorld w;
    const ecs::Entity tree = w.tree({1.0f, 1.0f}, 9);
    w.world.remove<id::IdComponent>(tree);
    EXPECT_TRUE(w.tick().empty());
    w.world.remove<StaticMinimapComponent>(tree);
    EXPECT_TRUE(w.tick().empty());
  }
}

TEST(StaticMinimap, PatchesListEntriesOnlyExceptRemovals) {
  MapDataHolder holder;
  holder.entries[1] = {1.5f, -2.5f, 5};
  const protos::FrameCodec codec(0);
  EXPECT_EQ(decode_patch(codec, network::build_map_data_patch(holder, PatchType::UPDATED, {1, 99}, codec)),
            (Patch{PatchType::UPDATED, {1}, {1}, {-2}, {5}}));
  EXPECT_EQ(decode_patch(codec, network::build_map_data_patch(holder, PatchType::REMOVED, {1, 99}, codec)),
            removed({1, 99}));
}

}  // namespace static_minimap_cases
}  // namespace velmoran::modules::minimap

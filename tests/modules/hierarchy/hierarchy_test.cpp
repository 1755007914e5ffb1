/*
 * Runs HierarchySystem on a small world and checks that the parents' child lists, the
 * ChildToParentMap and the messages queued for a parent's client follow what happens to parents
 * and children. Tests change components or delete entities, then call tick, which runs the system
 * and afterwards maintains the world. A component removed directly is therefore noticed by the
 * next run, but the end of a deleted entity only by the run after that. The number of ticks
 * between a change and its check is part of what is tested.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "core/gameworld/resources.h"
#include "modules/hierarchy/components.h"
#include "modules/hierarchy/systems/hierachy.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::hierarchy {
namespace hierarchy_cases {

struct HierarchyFixture {
  ecs::World world;
  HierarchySystem system;

  // Component types and the PerfStatistics resource are put in the world before the system is set
  // up on it. A test that needs a further component type has to register it here too.
  HierarchyFixture() {
    world.register_component<ParentComponent>();
    world.register_component<ChildComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<network::NetworkComponent>();
    world.insert_resource(core::gameworld::PerfStatistics{});
    system.setup(world);
  }
  // The run comes before the maintenance. What the system itself deletes thus dies within the same
  // tick, while an entity deleted by a test is still alive during that tick's run.
  void tick() {
    system.run(world);
    world.maintain();
  }
  ecs::Entity parent() {
    ecs::Entity p = world.create_entity();
    world.insert(p, ParentComponent{});
    return p;
  }
  // Only the child names its parent at this point; the parent's list stays as it was until the
  // next tick. The parent need not have a ParentComponent, which one test below relies on.
  ecs::Entity child_of(ecs::Entity p) {
    ecs::Entity c = world.create_entity();
    world.insert(c, ChildComponent{p, {}});
    return c;
  }
  // Returns a copy, so a list taken before a tick does not follow later changes. The parent must
  // still have its ParentComponent, since the pointer is used without a check.
  std::vector<ecs::Entity> children(ecs::Entity p) { return world.get<ParentComponent>(p)->children; }
};

TEST(Hierarchy, ChildrenListedInAttachOrderAndRemovalKeepsTheOthers) {
  HierarchyFixture f;
  const ecs::Entity p = f.parent();
  f.tick();
  const ecs::Entity a = f.child_of(p), b = f.child_of(p), c = f.child_of(p);
  f.tick();
  EXPECT_EQ(f.children(p), (std::vector<ecs::Entity>{a, b, c}));
  EXPECT_EQ(f.world.fetch<ChildToParentMap>().parents.at(b.index), p);

  f.world.delete_entity(b);
  f.tick();  // b dies at this maintenance
  f.tick();  // its removal is seen
  EXPECT_EQ(f.children(p), (std::vector<ecs::Entity>{a, c}));
  EXPECT_FALSE(f.world.fetch<ChildToParentMap>().parents.contains(b.index));

  // One tick is enough here, because the component is already gone when the system runs. The
  // deletion of b needed two.
  f.world.remove<ChildComponent>(a);  // detaching without deleting
  f.tick();
  EXPECT_EQ(f.children(p), (std::vector<ecs::Entity>{c}));
  EXPECT_TRUE(f.world.is_alive(a));
}

// What the parent's client is told: (type, id, kind) in queue order.
std::vector<std::tuple<protos::MessageType, std::uint64_t, std::uint32_t>> told(ecs::World& w, ecs::Entity parent) {
  std::vector<std::tuple<protos::MessageType, std::uint64_t, std::uint32_t>> out;
  // Messages of other types are passed over. A removal has no kind to report, so its third value
  // is set to 0.
  for (const auto& m : w.get<network::NetworkComponent>(parent)->outgoing) {
    if (const auto* added = m.as<protos::ReplicateChildAdded>()) out.emplace_back(m.type, added->id, added->ty);
    if (const auto* removed = m.as<protos::ReplicateChildRemoved>()) out.emplace_back(m.type, removed->id, 0u);
  }
  return out;
}

// An addition is told only with both an id and a kind, a removal with the id alone. So 41 is heard
// of twice, with 3 as the kind sent for Player, 42 only when it leaves, and the third child never.
TEST(Hierarchy, TheParentsClientHearsOfChildrenWithIdsAndKinds) {
  using protos::MessageType;
  HierarchyFixture f;
  const ecs::Entity p = f.parent();
  // The messages are queued on the parent's own NetworkComponent, so it has to be there before the
  // children are attached.
  f.world.insert(p, network::NetworkComponent{});
  f.tick();
  const ecs::Entity typed = f.child_of(p);
  f.world.insert(typed, id::IdComponent{41});
  f.world.insert(typed, entities::EntityTypeComponent{entities::EntityType::Player});
  const ecs::Entity untyped = f.child_of(p);  // an id but no kind: removal only
  f.world.insert(untyped, id::IdComponent{42});
  f.child_of(p);  // no id: nothing at all
  f.tick();
  EXPECT_EQ(told(f.world, p), (std::vector<std::tuple<MessageType, std::uint64_t, std::uint32_t>>{
                                  {MessageType::ReplicateChildAdded, 41, 3}}));
  // Emptied so that the next check sees the removals alone.
  f.world.get_mut<network::NetworkComponent>(p)->outgoing.clear();
  // The children stay alive and keep their IdComponents, from which the removal messages can still
  // be given their ids.
  f.world.remove<ChildComponent>(typed);
  f.world.remove<ChildComponent>(untyped);
  f.tick();
  EXPECT_EQ(told(f.world, p), (std::vector<std::tuple<MessageType, std::uint64_t, std::uint32_t>>{
                                  {MessageType::ReplicateChildRemoved, 41, 0}, {MessageType::ReplicateChildRemoved, 42, 0}}));
}

TEST(Hierarchy, ParentGoingAwayDeletesItsChildrenOneTickLater) {
  // A deleted parent loses its ParentComponent at the maintenance, so the
  // system sees it one tick later; a removed ParentComponent is seen at once.
  struct Case { const char* name; bool delete_parent; bool seats_alive_after_first_tick; };
  const Case cases[] = {{"parent deleted", true, true}, {"ParentComponent removed", false, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    HierarchyFixture f;
    const ecs::Entity vehicle = f.parent();
    // A second family that must come through untouched, which shows that only the children of the
    // lost parent are deleted.
    const ecs::Entity other = f.parent();
    f.tick();
    const ecs::Entity seat1 = f.child_of(vehicle), seat2 = f.child_of(vehicle), keep = f.child_of(other);
    f.tick();
    if (k.delete_parent) {
      f.world.delete_entity(vehicle);
    } else {
      f.world.remove<ParentComponent>(vehicle);
    }
    // When the vehicle is deleted, this run still finds it whole and it dies in the maintenance
    // that follows, so the seats live on. When only its ParentComponent was removed, this run sees
    // that and deletes the seats, and the same tick's maintenance ends them.
    f.tick();
    EXPECT_EQ(f.world.is_alive(seat1), k.seats_alive_after_first_tick);
    f.tick();
    EXPECT_FALSE(f.world.is_alive(seat1));
    EXPECT_FALSE(f.world.is_alive(seat2));
    EXPECT_TRUE(f.world.is_alive(keep));
    f.tick();  // the seats' removals find the parent gone: nothing breaks
    EXPECT_EQ(f.children(other), (std::vector<ecs::Entity>{keep}));
  }
}

// A child is matched with its parent once, in the run that first sees its ChildComponent. If the
// parent has no ParentComponent then, the child is passed over for good, and its later deletion
// must also leave the parent's empty list alone.
TEST(Hierarchy, ChildOfAParentWithoutParentComponentIsNeverRegistered) {
  HierarchyFixture f;
  const ecs::Entity not_parent = f.world.create_entity();
  const ecs::Entity c = f.child_of(not_parent);
  f.tick();
  EXPECT_FALSE(f.world.fetch<ChildToParentMap>().parents.contains(c.index));
  f.world.insert(not_parent, ParentComponent{});  // arrives too late for c
  f.tick();
  f.world.delete_entity(c);
  f.tick();
  f.tick();
  EXPECT_TRUE(f.children(not_parent).empty());
}

// Parent and child are both new to the same run, and the child must still find its parent. The
// deletion afterwards shows that the link is a full one: p dies in the first tick, the second run
// sees it and deletes c.
TEST(Hierarchy, ChildOfAParentCreatedInTheSameTickIsRegistered) {
  HierarchyFixture f;
  const ecs::Entity p = f.parent();
  const ecs::Entity c = f.child_of(p);  // before any maintenance
  f.tick();
  EXPECT_EQ(f.children(p), (std::vector<ecs::Entity>{c}));
  f.world.delete_entity(p);
  f.tick();
  f.tick();
  EXPECT_FALSE(f.world.is_alive(c));
}

}  // namespace hierarchy_cases
}  // namespace velmoran::modules::hierarchy

// "set_skin": its argument record, its targets and the skins it draws.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "modules/actions/skin_actions.h"
#include "utils/random.h"
#include "modules/actions/action_world.h"

namespace velmoran::modules::actions {
namespace skin_actions_test_cases {

using testing::ActionWorld;
using testing::args;

constexpr inventory::ItemType kMirror = 7;

struct SkinWorld : ActionWorld {
  // A new appearance starts with skin 0 and a clean field, so a test can see any change by the
  // value or the dirty flag.
  ecs::Entity dressed() {
    const ecs::Entity e = world.create_entity();
    world.insert(e, accounts::AppearanceComponent{});
    return e;
  }
  // Returns the whole replicated field and not just its value, so the tests can check the change
  // flags too.
  const ReplicatedField<std::int32_t>& skin(ecs::Entity e) {
    return world.get<accounts::AppearanceComponent>(e)->skin_idx;
  }
};

// Names are matched without regard to case, so "SAMURAI" gives 4. In the array form the outer
// array is the record and the inner one its list of names. One unknown name makes the whole list
// fail, and unlike heal the list has no default.
TEST(ActionSetSkinArgs, ReadsAListOfSkinNames) {
  struct Case {
    const char* json;
    std::optional<std::vector<appearance::SkinKind>> skins;  // none: the value does not read
    const char* error = "";
  };
  const Case cases[] = {
      {R"({"ty": ["knight", "RabbitViking"]})", std::vector<appearance::SkinKind>{0, 45}},
      {R"([["SAMURAI"]])", std::vector<appearance::SkinKind>{4}},
      {R"({"ty": []})", std::vector<appearance::SkinKind>{}},
      {R"({"ty": ["knight", "pirate"]})", std::nullopt, "unknown variant `pirate`, there are no variants"},
      {R"({"ty": "knight"})", std::nullopt, "invalid type: string \"knight\", expected a sequence"},
      {R"({})", std::nullopt, "missing field `ty` of struct ActionSetSkinArgs"},
      {"true", std::nullopt, "invalid type: boolean `true`, expected struct ActionSetSkinArgs"},
  };
  for (const Case& c : cases) {
    const auto read = read_action_set_skin_args(nlohmann::json::parse(c.json));
    ASSERT_EQ(read.has_value(), c.skins.has_value()) << c.json;
    if (c.skins) {
      EXPECT_EQ(read->ty, *c.skins) << c.json;
    } else {
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
}

TEST(SetSkinAction, DressesLiveTargetsWithAnAppearance) {
  SkinWorld w;
  const ecs::Entity invoker = w.dressed();
  w.hold(invoker, kMirror, 2);
  // Without a target given, the action dresses the invoker itself.
  w.queue(invoker, "set_skin", args(R"({"ty": ["robot"]})")).active_item = kMirror;
  w.tick();
  EXPECT_EQ(w.skin(invoker).value, 13);
  EXPECT_TRUE(w.skin(invoker).dirty);
  EXPECT_TRUE(w.skin(invoker).is_setted);
  EXPECT_EQ(w.held(invoker), 1u);

  // Entities: the list as it is; the dead and the undressed are skipped.
  const ecs::Entity a = w.dressed();
  const ecs::Entity dead = w.dressed();
  const ecs::Entity plain = w.world.create_entity();
  w.world.delete_entity(dead);
  // One item is used for the whole list, although two of its three entities are skipped. The
  // invoker is not listed, so it keeps skin 13.
  w.queue(invoker, "set_skin", args(R"({"ty": ["cube"]})"), ActionTargetEntities{{a, dead, plain}}).active_item =
      kMirror;
  w.tick();
  EXPECT_EQ(w.skin(a).value, 15);
  EXPECT_EQ(w.skin(invoker).value, 13);
  EXPECT_EQ(w.held(invoker), 0u);
}

TEST(SetSkinAction, APositionOrAnEmptyListIsNothingToActOn) {
  const ActionTarget nothing_to_act_on[] = {ActionTargetPosition{{1, 1}}, ActionTargetEntities{}};
  for (const ActionTarget& target : nothing_to_act_on) {
    SkinWorld w;
    const ecs::Entity invoker = w.dressed();
    w.hold(invoker, kMirror, 2);
    w.queue(invoker, "set_skin", args(R"({"ty": ["robot"]})"), target).active_item = kMirror;
    w.tick();
    EXPECT_EQ(w.pending(invoker, "set_skin"), nullptr);
    // The call is dropped without using an item or falling back to the invoker, whose skin stays
    // 0.
    EXPECT_EQ(w.held(invoker), 2u);
    EXPECT_EQ(w.skin(invoker).value, 0);
  }
}

TEST(SetSkinAction, DrawsPerTargetAndAnEmptySkinListChangesNobody) {
  // The fixed seed makes the draws below the same on each run.
  random::seed_thread_generator(7);
  SkinWorld w;
  // The invoker has no appearance of its own, which does not keep it from dressing others.
  const ecs::Entity invoker = w.world.create_entity();
  ActionTargetList crowd;
  for (int i = 0; i < 40; ++i) crowd.push_back(w.dressed());
  w.queue(invoker, "set_skin", args(R"({"ty": []})"), ActionTargetEntities{crowd});
  w.tick();
  EXPECT_EQ(w.pending(invoker, "set_skin"), nullptr);
  // With no skin to draw from, the call ends and the fields are not even marked dirty.
  for (const ecs::Entity e : crowd) EXPECT_FALSE(w.skin(e).dirty);

  w.queue(invoker, "set_skin", args(R"({"ty": ["girl", "thief", "mascot"]})"), ActionTargetEntities{crowd});
  w.tick();
  std::set<std::int32_t> worn;
  for (const ecs::Entity e : crowd) worn.insert(w.skin(e).value);
  // Three different skins in the crowd show that each target gets its own draw, since a single
  // shared draw would leave one value in the set. With 40 fair draws from three skins, the chance
  // that one of them never comes up is below one in a million.
  EXPECT_EQ(worn, (std::set<std::int32_t>{1, 6, 19}));
}

TEST(SetSkinAction, ADryRunChangesNothing) {
  SkinWorld w;
  const ecs::Entity invoker = w.dressed();
  ActionInvocation& call = w.queue(invoker, "set_skin", args(R"({"ty": ["robot"]})"));
  call.dry_run = true;
  w.tick();
  // The call is still pending after the tick, so the unchanged skin comes from the dry run and not
  // from a refused call.
  ASSERT_NE(w.pending(invoker, "set_skin"), nullptr);
  EXPECT_EQ(w.skin(invoker).value, 0);
  EXPECT_FALSE(w.skin(invoker).dirty);
}

}  // namespace skin_actions_test_cases
}  // namespace velmoran::modules::actions

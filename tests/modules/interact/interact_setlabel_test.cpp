// Labelling a sign plate: only its owner is offered it, and pressing interact
// opens the label dialog for that player alone.
#include <gtest/gtest.h>

#include <vector>

#include "modules/interact/systems/interact_input.h"
#include "modules/interact/systems/interact_search.h"
#include "modules/interact/systems/interact_setlabel.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "interact_world.h"

namespace velmoran::modules::interact {
namespace interact_setlabel_cases {

struct LabelWorld : testing::InteractTestWorld {
  InteractSetLabelSystem labels;
  ecs::Entity owner;
  ecs::Entity stranger;

  LabelWorld() {
    ecs::ensure_access<InteractSetLabelSystem>(world);
    labels.setup(world);
    owner = player({10.0f, 10.0f});
    stranger = player({10.0f, 12.0f});
  }

  ecs::Entity player(Vec2 at) { return make_player(at); }
  // A wooden plate of `parent` (access 0 here, so that only the kind's own
  // test decides), with or without its plate record.
  ecs::Entity plate(Vec2 at, ecs::Entity parent, bool with_record = true) {
    const ecs::Entity e = with_id(world.create_entity());
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, interaction::InteractComponent{1, interaction::InteractAccess::Anyone,
                                                   interaction::InteractKind::Label, 0});
    world.insert(e, hierarchy::ChildComponent{parent, {}});
    if (with_record) world.insert(e, environment::PlateComponent{});
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    return e;
  }

  void tick(ecs::Entity presser) {
    world.maintain();
    search.run(world);
    world.get_mut<network::NetworkComponent>(presser)->received.push_back(
        protos::make_message(protos::InputInteract{}));
    input.run(world);
    labels.run(world);
  }
  std::vector<std::uint64_t> dialogs(ecs::Entity who) const {
    std::vector<std::uint64_t> ids;
    for (const auto& message : world.get<network::NetworkComponent>(who)->outgoing) {
      if (const auto* dialog = message.as<protos::RPCOpenSetLabelDialog>()) ids.push_back(dialog->id);
    }
    return ids;
  }
  const interaction::InteractSearchComponent& offer(ecs::Entity who) const {
    return *world.get<interaction::InteractSearchComponent>(who);
  }
};

TEST(InteractSetLabel, TheOwnerIsOfferedItsPlateAndGetsTheDialog) {
  LabelWorld w;
  const ecs::Entity sign = w.plate({11.0f, 11.0f}, w.owner);
  w.tick(w.owner);
  EXPECT_EQ(w.offer(w.owner).current_target.value, w.id_of(sign));
  EXPECT_EQ(w.offer(w.owner).current_interact_label.value, 13);
  EXPECT_EQ(w.dialogs(w.owner), std::vector<std::uint64_t>{w.id_of(sign)});
  EXPECT_TRUE(w.dialogs(w.stranger).empty()) << "the dialog goes to the presser alone";
}

TEST(InteractSetLabel, NoDialogForAPlateThePlayerMayNotLabel) {
  struct Case {
    const char* name;
    bool owned_by_stranger;
    bool with_record;
  };
  const Case cases[] = {{"another player's plate", true, true}, {"a label entity without a plate", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LabelWorld w;
    w.plate({11.0f, 11.0f}, c.owned_by_stranger ? w.stranger : w.owner, c.with_record);
    w.tick(w.owner);
    EXPECT_FALSE(w.offer(w.owner).current_target.value.has_value());
    EXPECT_TRUE(w.dialogs(w.owner).empty());
  }
}

TEST(InteractSetLabel, AForgedRequestForAForeignPlateOpensNothing) {
  LabelWorld w;
  const ecs::Entity sign = w.plate({11.0f, 11.0f}, w.stranger);
  w.world.maintain();
  w.world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>().write(
      interaction::InteractRequestEvent{w.owner, sign, interaction::InteractKind::Label});
  w.labels.run(w.world);
  EXPECT_TRUE(w.dialogs(w.owner).empty());
}

}  // namespace interact_setlabel_cases
}  // namespace velmoran::modules::interact

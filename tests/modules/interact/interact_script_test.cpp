// Interacting with an entity made interactable for its script: everyone is
// offered it, and pressing interact calls the script's "on_interact_event"
// with the player after the dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/interact/systems/interact_input.h"
#include "modules/interact/systems/interact_script.h"
#include "modules/interact/systems/interact_search.h"
#include "modules/network/protos/main.msg.h"
#include "modules/script/hook_scripts.h"
#include "interact_world.h"

namespace velmoran::modules::interact {
namespace interact_script_cases {

// Adds the script step and a hook runner to the interaction world. The runner keeps what scripts
// print, which is how a test sees that a hook ran and with which argument.
struct ScriptedWorld : testing::InteractTestWorld {
  InteractScriptSystem scripted;
  script::hook_scripts::HookScripts scripts;

  ScriptedWorld() {
    ecs::ensure_access<InteractScriptSystem>(world);
    scripted.setup(world);
  }

  // Places the entity in its transform and in the spatial hash at the same point. A null source
  // leaves it without a script but otherwise identical, label 14 included.
  ecs::Entity statue(Vec2 at, const char* source) {
    const ecs::Entity e = with_id(world.create_entity());
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, interaction::InteractComponent{1, interaction::InteractAccess::Anyone,
                                                   interaction::InteractKind::Script, 14});
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    if (source != nullptr) scripts.attach(world, e, source);
    return e;
  }

  // The order matters: the search sets the player's current target, the input step turns the press
  // into a request for that target, and the script step handles the request. One call is therefore
  // enough for a full interaction.
  void press(ecs::Entity presser) {
    world.maintain();
    search.run(world);
    world.get_mut<network::NetworkComponent>(presser)->received.push_back(
        protos::make_message(protos::InputInteract{}));
    input.run(world);
    scripted.run(world);
  }
};

TEST(InteractScript, ThePressCallsTheScriptsHookWithThePlayer) {
  ScriptedWorld w;
  const ecs::Entity player = w.make_player({10.0f, 10.0f});
  const ecs::Entity statue = w.statue({11.0f, 10.0f}, "fn on_interact_event(who) { print(`${who}`); }");
  w.press(player);
  EXPECT_EQ(w.world.get<interaction::InteractSearchComponent>(player)->current_target.value, w.id_of(statue));
  EXPECT_EQ(w.world.get<interaction::InteractSearchComponent>(player)->current_interact_label.value, 14);
  EXPECT_TRUE(w.scripts.printed.empty()) << "no script runs during the dispatch";
  // The press only queued the call; the hook runs here, outside the dispatch.
  w.scripts.run_requests(w.world);
  // The printed index and generation are the player's, so the hook was handed the one who pressed
  // and not the statue.
  EXPECT_EQ(w.scripts.printed,
            std::vector<std::string>{fmt::format("Entity({}, Generation({}))", player.index, player.generation)});
}

// An entity whose script is not registered (or that has none) is still
// offered, and a press calls nothing.
TEST(InteractScript, AnEntityWithoutARegisteredScriptCallsNothing) {
  ScriptedWorld w;
  const ecs::Entity player = w.make_player({10.0f, 10.0f});
  // The script sits on a distant entity, so an empty queue below is down to the statue having no
  // script, not to a world without any.
  w.scripts.attach(w.world, w.make_player({50.0f, 50.0f}), "fn init() {}");  // the world runs scripts
  const ecs::Entity statue = w.statue({11.0f, 10.0f}, nullptr);
  w.press(player);
  EXPECT_EQ(w.world.get<interaction::InteractSearchComponent>(player)->current_target.value, w.id_of(statue));
  // Looks at the queue itself, so not even a request that would later come to nothing may have
  // been added.
  EXPECT_TRUE(w.world.fetch<core::gameworld::ScriptExecutionQueue>().take_all().empty());
}

}  // namespace interact_script_cases
}  // namespace velmoran::modules::interact

// Registering the entities' scripts: each new ScriptComponent is compiled
// once and initialised after the dispatch with its entity; a removed one is
// unregistered; a failure is logged once and leaves the component without id.
#include "modules/script/systems/script_register.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ecs/system.h"
#include "core/scripts/context.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::script::script_register_test_cases {

struct RegisterWorld {
  ecs::World world;
  core::scripts::ScriptContextCell cell{core::scripts::build_game_engine()};
  ScriptRegisterSystem system;
  std::vector<std::string> printed;

  RegisterWorld() {
    ecs::ensure_access<ScriptRegisterSystem>(world);
    world.insert_resource(core::gameworld::Map{"registermap", ""});
    world.insert_resource(core::scripts::ScriptContextRef{&cell});
    cell.context.engine->on_print([this](std::string_view text) { printed.emplace_back(text); });
    system.setup(world);
  }
  ecs::Entity scripted(std::string text) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, ScriptComponent{std::nullopt, std::move(text)});
    return e;
  }
  // One tick: the system, then the hook requests (newest first).
  void tick() {
    world.maintain();
    system.run(world);
    auto requests = world.fetch<core::gameworld::ScriptExecutionQueue>().take_all();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) (*it)(nullptr);
  }
  std::optional<std::uint64_t> id_of(ecs::Entity e) { return world.get<ScriptComponent>(e)->script_id; }
};

constexpr const char* kGreeter = "fn init() { print(`init ${entity} ${this.entity == entity}`); }";

std::string entity_text(ecs::Entity e) { return fmt::format("Entity({}, Generation({}))", e.index, e.generation); }

TEST(ScriptRegister, ANewScriptIsRegisteredOnceAndInitialisedWithItsEntity) {
  RegisterWorld w;
  const ecs::Entity first = w.scripted(kGreeter);
  const ecs::Entity second = w.scripted(kGreeter);
  w.tick();
  ASSERT_TRUE(w.id_of(first) && w.id_of(second));
  EXPECT_NE(*w.id_of(first), *w.id_of(second)) << "each component gets a script of its own";
  // Initialisations run newest first, after the dispatch.
  EXPECT_EQ(w.printed, (std::vector<std::string>{"init " + entity_text(second) + " true",
                                                 "init " + entity_text(first) + " true"}));
  w.printed.clear();
  w.tick();
  EXPECT_TRUE(w.printed.empty()) << "a registered script is not initialised again";

  // A new text in the live component changes nothing.
  const std::uint64_t before = *w.id_of(first);
  w.world.get_mut<ScriptComponent>(first)->script = "fn init() { print(`changed`); }";
  w.tick();
  EXPECT_EQ(w.id_of(first), before);
  EXPECT_TRUE(w.printed.empty());
  EXPECT_TRUE(w.cell.context.asts.count(before));

  // Removing the component, or the entity, unregisters its script; inserting
  // it again registers the text it then has.
  w.world.remove<ScriptComponent>(first);
  w.world.delete_entity(second);
  const std::uint64_t second_id = *w.id_of(second);
  w.tick();
  EXPECT_FALSE(w.cell.context.asts.count(before));
  EXPECT_FALSE(w.cell.context.asts.count(second_id));
  w.world.insert(first, ScriptComponent{std::nullopt, "fn init() { print(`again`); }"});
  w.tick();
  ASSERT_TRUE(w.id_of(first));
  EXPECT_GT(*w.id_of(first), second_id) << "ids are never reused";
  EXPECT_EQ(w.printed, std::vector<std::string>{"again"});
}

TEST(ScriptRegister, AFailureIsLoggedOnceAndLeavesNoId) {
  struct Case {
    const char* name;
    std::string text;
    const char* logged;
  };
  const Case cases[] = {
      {"syntax error", "fn init( {", "Can not compile ast: "},
      {"missing file", "@no_such_script_file.rhai", "Can not compile ast: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velmoran::testing::MemoryLogCapture log;
    RegisterWorld w;
    const ecs::Entity e = w.scripted(c.text);
    w.tick();
    EXPECT_FALSE(w.id_of(e));
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
    EXPECT_TRUE(log.contains(" \n " + c.text)) << log.text();
    const std::string once = log.text();
    w.tick();
    EXPECT_EQ(log.text(), once) << "later ticks do nothing for it";
  }
}

// A file text is looked up under the loaded map's script folder; an "init"
// that fails is logged and the script stays registered.
TEST(ScriptRegister, AFileScriptOfTheMapAndAFailingInit) {
  const std::filesystem::path folder = "maps/registermap/scripts";
  const bool had_maps = std::filesystem::exists("maps");
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "register_test_greeter.rhai") << kGreeter;
  velmoran::testing::MemoryLogCapture log;
  RegisterWorld w;
  const ecs::Entity from_file = w.scripted("@register_test_greeter.rhai");
  const ecs::Entity failing = w.scripted("fn init() { throw \"no\"; }");
  w.tick();
  std::filesystem::remove_all(had_maps ? "maps/registermap" : "maps");
  EXPECT_EQ(w.printed, std::vector<std::string>{"init " + entity_text(from_file) + " true"});
  ASSERT_TRUE(w.id_of(failing));
  EXPECT_TRUE(w.cell.context.asts.count(*w.id_of(failing)));
  EXPECT_TRUE(log.contains("Can't initialize script: ")) << log.text();
}

// An index whose old handle is still held when a new component arrives there
// (its removal went by while the world had no script context): the old
// script goes whether or not the new one compiles.
TEST(ScriptRegister, AHeldHandleGoesWhenItsIndexIsTakenAgain) {
  for (const char* replacement : {"fn init() {}", "fn init( {"}) {
    SCOPED_TRACE(replacement);
    velmoran::testing::MemoryLogCapture log;
    RegisterWorld w;
    const ecs::Entity first = w.scripted("fn init() {}");
    w.tick();
    ASSERT_TRUE(w.id_of(first));
    const std::uint64_t old_id = *w.id_of(first);

    w.world.fetch_mut<core::scripts::ScriptContextRef>().cell = nullptr;
    w.world.delete_entity(first);
    w.tick();
    w.world.fetch_mut<core::scripts::ScriptContextRef>().cell = &w.cell;
    ASSERT_TRUE(w.cell.context.asts.count(old_id)) << "its removal was not seen";

    const ecs::Entity second = w.scripted(replacement);
    ASSERT_EQ(second.index, first.index);
    w.tick();
    EXPECT_FALSE(w.cell.context.asts.count(old_id));
  }
}

}  // namespace velmoran::modules::script::script_register_test_cases

// The administrator's script reload over a world that also registers
// scripts: file scripts are recompiled and initialised again, a failure is
// logged for its entity alone, and the registration follows the new script,
// so removing the entity later unregisters what it then runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cheat_fixture.h"
#include "core/scripts/context.h"
#include "modules/script/systems/script_register.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::cheat {
namespace {

// Runs script reloads against real files in a temporary folder and checks what the scripts print,
// what is logged and which compiled scripts remain. The world holds a pointer to the fixture's own
// script cell, so the registration system, the reload and the tests all see the same compiled
// scripts. A test writes files, creates entities and calls step() once to register them, then
// changes the files, types the command and steps again. Script jobs run last in a step, so output
// from init is ready to compare when step() returns.
struct ReloadWorld : testing::CheatWorld {
  core::scripts::ScriptContextCell cell{core::scripts::build_game_engine()};
  script::ScriptRegisterSystem registration;
  std::vector<std::string> printed;
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("velmoran_reload_" + std::to_string(::getpid()));

  ReloadWorld() {
    ecs::ensure_access<script::ScriptRegisterSystem>(world);
    world.insert_resource(core::scripts::ScriptContextRef{&cell});
    // The callback keeps a pointer to this fixture, so the fixture must not be copied or moved
    // while the engine can still print.
    cell.context.engine->on_print([this](std::string_view text) { printed.emplace_back(text); });
    registration.setup(world);
    std::filesystem::create_directories(folder);
  }
  ~ReloadWorld() {
    // The overload taking an error code reports failure without throwing, and an exception leaving
    // a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string write(const std::string& name, const std::string& source) {
    const auto path = folder / name;
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // path is returned. Opening it also truncates, so a second write to the same name replaces the
    // script.
    std::ofstream(path) << source;
    return path.string();
  }
  ecs::Entity scripted(std::string text) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, script::ScriptComponent{std::nullopt, std::move(text)});
    return e;
  }
  // Registration, the commands, then the queued script jobs (newest first).
  void step() {
    world.maintain();
    registration.run(world);
    tick();
    auto jobs = world.fetch<core::gameworld::ScriptExecutionQueue>().take_all();
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) (*it)(nullptr);
  }
  // An entity whose script has no id yet gives 0, which the tests treat as not registered.
  std::uint64_t id_of(ecs::Entity e) { return world.get<script::ScriptComponent>(e)->script_id.value_or(0); }
};

TEST(ReloadScripts, RecompilesFileScriptsAndInitialisesThemAgain) {
  ReloadWorld w;
  const ecs::Entity admin = w.player("Sam", "u1", {3});
  const std::string a = w.write("a.rhai", "fn init() { print(`a1 ${this.entity == entity}`); }");
  const std::string b = w.write("b.rhai", "fn init() { print(`b1`); }");
  // The leading "@" makes the text a file path; without it the text is the script source itself.
  const ecs::Entity first = w.scripted("@" + a);
  const ecs::Entity second = w.scripted("@" + b);
  const ecs::Entity inline_source = w.scripted("fn init() { print(`inline`); }");
  w.step();
  ASSERT_NE(w.id_of(first), 0u);
  const std::uint64_t old_first = w.id_of(first);
  const std::uint64_t old_inline = w.id_of(inline_source);
  // Drops the output of the first initialisation, so the later comparison sees only what the
  // reload printed.
  w.printed.clear();

  // This source cannot be parsed while b.rhai stays valid, so one reload covers both outcomes.
  w.write("a.rhai", "fn init( {");
  w.write("b.rhai", "fn init() { print(`b2`); }");
  velmoran::testing::MemoryLogCapture log;
  w.type(admin, "reload_scripts");
  w.step();
  EXPECT_EQ(w.printed, std::vector<std::string>{"b2"}) << "the script that compiled is initialised again";
  EXPECT_TRUE(log.contains("[error] Can't reload script: ")) << log.text();
  EXPECT_FALSE(w.cell.context.asts.count(old_first)) << "the failed entity's old script is gone";
  EXPECT_EQ(w.id_of(inline_source), old_inline) << "a script source is not a file: not reloaded";
  const std::uint64_t new_second = w.id_of(second);
  EXPECT_TRUE(w.cell.context.asts.count(new_second));

  // Removing the entity unregisters the script it runs now.
  w.world.delete_entity(second);
  w.step();
  EXPECT_FALSE(w.cell.context.asts.count(new_second));
}

TEST(ReloadScripts, AnInitThatFailsLeavesOneErrorLine) {
  ReloadWorld w;
  const ecs::Entity admin = w.player("Sam", "u1", {3});
  const std::string a = w.write("a.rhai", "fn init() { }");
  w.scripted("@" + a);
  w.step();
  // This version parses, so the failure comes from running init and not from compiling.
  w.write("a.rhai", "fn init() { throw `broken`; }");
  velmoran::testing::MemoryLogCapture log;
  w.type(admin, "reload_scripts");
  w.step();
  const std::string text = log.text();
  std::size_t lines = 0;
  // Each search starts one past the previous match, so a message logged twice would count as 2.
  for (std::size_t at = text.find("Can't initialize script: "); at != std::string::npos;
       at = text.find("Can't initialize script: ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << text;
}

}  // namespace
}  // namespace velmoran::modules::cheat

// The script store: the file lookup and its errors, compiling and
// registering under ids that are never reused, independent copies of one
// file, unregistering, reloading, the function-name test and imports.
#include "core/scripts/store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/scripts/script_test_world.h"

namespace velmoran::core::scripts {
namespace store_test_cases {

namespace fs = std::filesystem;
using script_test_world::ScriptWorld;

// Runs the test in a scratch working folder, where script files are looked up.
class ScratchFolder {
 public:
  // The process id keeps test programs that run side by side apart, and the counter separates the
  // folders made within one of them. `previous_` is declared first, so it is read before the
  // working folder changes.
  ScratchFolder()
      : previous_(fs::current_path()),
        path_(fs::temp_directory_path() / ("velmoran_scripts_" + std::to_string(::getpid()) + "_" + std::to_string(next_++))) {
    // An earlier process with the same id may have ended without cleaning up, and its files would
    // change what the lookup finds.
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~ScratchFolder() {
    // The working folder is restored first, so that the process is not left standing in a folder
    // that is being removed.
    fs::current_path(previous_);
    fs::remove_all(path_);
  }
  void write(const std::string& file, const std::string& text) {
    const fs::path at = path_ / file;
    fs::create_directories(at.parent_path());
    // Binary mode keeps the bytes as given. The temporary stream closes at the end of the
    // statement, so the text is on disk before the next step reads it, and a file already there is
    // replaced, which the reload test relies on.
    std::ofstream(at, std::ios::binary) << text;
  }

 private:
  static inline int next_ = 0;
  fs::path previous_;
  fs::path path_;
};

TEST(ResolveScriptPath, TriesTheNameThenTheMapsScriptsThenTheScriptsFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    const char* expected;  // "" when nothing is found
  } cases[] = {
      {"all three: the name as given", {"door.rhai", "maps/M/scripts/door.rhai", "scripts/door.rhai"}, "door.rhai"},
      {"the map's and the shared one", {"maps/M/scripts/door.rhai", "scripts/door.rhai"}, "maps/M/scripts/door.rhai"},
      {"the shared one only", {"scripts/door.rhai"}, "scripts/door.rhai"},
      {"another map's does not count", {"maps/N/scripts/door.rhai"}, ""},
      {"a folder of that name counts", {"door.rhai/inside"}, "door.rhai"},
      {"nothing", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    // Writing "door.rhai/inside" makes door.rhai itself a folder. The lookup asks only whether the
    // name exists, so such a folder is found, and the failure comes later, on reading.
    for (const std::string& file : c.files) folder.write(file, "fn init() {}");
    // "M" is the map's name and selects maps/M/scripts, so a script under maps/N is not found.
    EXPECT_EQ(resolve_script_path("door.rhai", "M").value_or(""), c.expected);
  }
}

TEST(RegisterScriptText, ReadsTheFirstFoundFileOrFailsWithTheFileError) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* text;
    const char* outcome;  // the defined function, or the error
  } cases[] = {
      {"the map's file first", {{"maps/M/scripts/a.rhai", "fn map_one() {}"}, {"scripts/a.rhai", "fn shared() {}"}},
       "@a.rhai", "map_one"},
      {"the shared file", {{"scripts/a.rhai", "fn shared() {}"}}, "@a.rhai", "shared"},
      {"source text", {}, "fn inline_one() {}", "inline_one"},
      {"missing everywhere", {}, "@a.rhai", "No such file or directory (os error 2)"},
      {"a folder", {{"a.rhai/x", ""}}, "@a.rhai", "Is a directory (os error 21)"},
      {"not UTF-8", {{"a.rhai", "fn f() { \"\xC3\x28\" }"}}, "@a.rhai", "stream did not contain valid UTF-8"},
      {"a syntax error in the file", {{"a.rhai", "fn f( {"}}, "@a.rhai", "syntax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    for (const auto& [file, text] : c.files) folder.write(file, text);
    ScriptWorld w;
    auto id = register_script_text(w.context(), c.text, "M");
    // Each readable file defines a function of a different name, so finding that name proves which
    // file was chosen. "syntax" is only a marker in the table: for that case the id counter is
    // tested, not the message.
    if (id) {
      EXPECT_TRUE(script_has_function(w.context(), *id, c.outcome));
    } else if (std::string(c.outcome) == "syntax") {
      // The id is issued before the source is compiled, so a syntax error moves the counter from 0
      // to 1.
      EXPECT_EQ(w.context().last_script_id, 1u) << "a compile error uses up an id";
    } else {
      // Reading and the UTF-8 test come before an id is issued. In the malformed file, C3 opens a
      // two-byte sequence but 28 cannot continue one.
      EXPECT_EQ(id.error(), c.outcome);
      EXPECT_EQ(w.context().last_script_id, 0u) << "a file that cannot be read issues no id";
    }
  }
}

TEST(CompileScript, RegistersUnderNewIdsAndAFailureRegistersNothing) {
  ScriptWorld w;
  // The `print` at the top level would leave a line in `printed` if compiling ran the script.
  const ScriptId first = w.compile("fn init() { this.count = 0 } fn on_death_event(killer) {} print(\"top\");");
  EXPECT_EQ(first, 1u);
  EXPECT_TRUE(w.printed.empty()) << "the top level is never run";
  EXPECT_EQ(w.context().function_names.at(first), (std::unordered_set<std::string>{"init", "on_death_event"}));
  EXPECT_EQ(w.context().scopes.at(first).size(), 0u);
  EXPECT_EQ(w.context().states.at(first).as_map().size(), 1u) << "only the engine";
  EXPECT_EQ(w.state_entry(first, "engine"), "velmoran::core::scripts::GameEngine");

  // This attempt takes id 2 and leaves nothing under it, so the first script is still the only one
  // with a state.
  auto broken = compile_script(w.context(), "fn init() { let = 1; }");
  ASSERT_FALSE(broken.has_value());
  EXPECT_NE(broken.error().find("line 1"), std::string::npos) << broken.error();
  EXPECT_EQ(w.context().last_script_id, 2u);
  EXPECT_EQ(w.context().asts.count(2), 0u);
  EXPECT_EQ(w.context().states.size(), 1u);

  unregister_entity_script(w.context(), first);
  // Unregistering an id that is gone or was never issued does nothing, so callers need not keep
  // track of whether it was done.
  unregister_entity_script(w.context(), first);  // again: nothing left to remove
  unregister_entity_script(w.context(), 99);
  EXPECT_TRUE(w.context().asts.empty() && w.context().function_names.empty() && w.context().scopes.empty() &&
              w.context().states.empty());
  // Ids 1 and 2 have no entries by now, yet the next one is 3. An entity that still holds an old
  // id can therefore never reach another entity's script.
  EXPECT_EQ(w.compile("fn init() {}"), 3u) << "ids are never reused";
}

TEST(CompileScript, OneFileGivesEachEntityItsOwnCopyAndState) {
  ScratchFolder folder;
  folder.write("scripts/counter.rhai", "fn init() { this.n = 0; } fn bump() { this.n += 1; let seen = this.n; }");
  ScriptWorld w;
  auto a = register_script_text(w.context(), "@counter.rhai", "M");
  auto b = register_script_text(w.context(), "@counter.rhai", "M");
  ASSERT_TRUE(a && b);
  ASSERT_NE(*a, *b);
  for (ScriptId id : {*a, *b}) EXPECT_EQ(w.call(id, "init"), "ok");
  // Only the first copy is bumped, so a state shared between the two would show up as a count
  // other than 0 in the second.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.call(*a, "bump"), "ok");
  EXPECT_EQ(w.state_entry(*a, "n"), "3");
  EXPECT_EQ(w.state_entry(*b, "n"), "0");
  // A variable declared with `let` in a called function stays in the script's scope afterwards.
  // Three bumps leave a single `seen` instead of three, so the scope does not grow with each call.
  // `init` declares nothing, which leaves the other scope empty.
  EXPECT_EQ(w.context().scopes.at(*a).size(), 1u) << "one `seen`, the newest";
  EXPECT_EQ(w.context().scopes.at(*b).size(), 0u);
}

TEST(ScriptHasFunction, MatchesTheExactNameWhateverItsParameters) {
  ScriptWorld w;
  // The functions take one and two parameters, but the lookup is by name alone and says nothing
  // about how many arguments a call must pass. Case counts, the start of a name is no match, and
  // an unknown id gives false.
  const ScriptId id = w.compile("fn on_death_event(killer) {} fn two(a, b) {}");
  struct Case {
    ScriptId id;
    const char* name;
    bool expected;
  } cases[] = {
      {id, "on_death_event", true}, {id, "On_death_event", false}, {id, "two", true},
      {id, "on_death", false},      {id + 1, "on_death_event", false},
  };
  for (const Case& c : cases) EXPECT_EQ(script_has_function(w.context(), c.id, c.name), c.expected) << c.name;
}

TEST(ReloadScriptFile, ANewIdOnSuccessAndNoWorkingScriptAfterAFailure) {
  ScratchFolder folder;
  folder.write("scripts/door.rhai", "fn on_interact_event(player) { this.opened = true; }");
  ScriptWorld w;
  auto first = register_script_text(w.context(), "@door.rhai", "M");
  ASSERT_TRUE(first);

  folder.write("scripts/door.rhai", "fn on_interact_event(player) { this.opened = false; }");
  // A successful reload removes the old id's script and returns a new id, which the caller has to
  // store in place of the old one. The state starts afresh too.
  auto second = reload_script_file(w.context(), *first, "@door.rhai", "M");
  ASSERT_TRUE(second);
  EXPECT_GT(*second, *first);
  EXPECT_EQ(w.context().states.count(*first), 0u);
  EXPECT_EQ(w.call(*second, "on_interact_event", {w.entity(1)}), "ok");
  // The first text would have stored true, so "false" shows that the new text ran.
  EXPECT_EQ(w.state_entry(*second, "opened"), "false");

  folder.write("scripts/door.rhai", "fn on_interact_event(player) {");
  // The old script is dropped even though the new text does not compile, so `second` is left
  // without any script.
  auto failed = reload_script_file(w.context(), *second, "@door.rhai", "M");
  ASSERT_FALSE(failed);
  // The entity keeps the id it held, which has no script any more.
  EXPECT_EQ(w.call(*second, "on_interact_event", {w.entity(1)}),
            "Can't find script " + std::to_string(*second) + " or func: on_interact_event");

  folder.write("scripts/door.rhai", "fn on_interact_event(player) { this.opened = 1; }");
  // Reloading from an id that no longer has a script works, so a corrected file can be loaded with
  // the id the entity still holds.
  auto fixed = reload_script_file(w.context(), *second, "@door.rhai", "M");
  ASSERT_TRUE(fixed);
  EXPECT_EQ(w.call(*fixed, "on_interact_event", {w.entity(1)}), "ok");
  // The leading "@" marks a file name. Other text is taken as source, and the empty text is no
  // file either.
  EXPECT_TRUE(is_script_file_text("@door.rhai"));
  EXPECT_FALSE(is_script_file_text("fn init() {}"));
  EXPECT_FALSE(is_script_file_text(""));
}

TEST(ScriptModuleFolder, ImportsReadModulesFromTheFolderSet) {
  ScratchFolder folder;
  folder.write("maps/M/scripts/shared.rhai", "fn twice(x) { x * 2 }");
  ScriptWorld w;
  // The folder is set before compiling because imports are resolved then: below, a missing module
  // already makes `compile_script` fail. The path is relative, so it lies in the scratch folder.
  set_script_module_folder(*w.context().engine, "maps/M/scripts/");
  const ScriptId id = w.compile("import \"shared\" as s; fn go() { print(s::twice(21)); }");
  // The top level is never run, yet `go` can use `s`, which that `import` line binds. twice(21)
  // prints 42.
  EXPECT_EQ(w.call(id, "go"), "ok");
  EXPECT_EQ(w.printed, (std::vector<std::string>{"42"}));
  auto missing = compile_script(w.context(), "import \"absent\" as a; fn go() {}");
  EXPECT_FALSE(missing.has_value());
}

}  // namespace store_test_cases
}  // namespace velmoran::core::scripts

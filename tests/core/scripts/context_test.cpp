// The script engine: the server's functions reached by their exact argument
// kinds, the engine handle of `this`, the host types, the limits of one call,
// the global values and the process-wide context.
#include "core/scripts/context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scripts/script_test_world.h"

namespace velmoran::core::scripts {
namespace context_test_cases {

using script_test_world::ScriptWorld;

// A fresh ScriptWorld for each case keeps notes from carrying over. The two `register_timeout`
// forms differ only in the kind of their last parameter, so 2 picks the integer form, 2.0 the
// float form, and "2" fits neither: no argument is converted to make a call fit.
TEST(ScriptEngine, FunctionsAreChosenByTheKindsOfTheirArguments) {
  struct Case {
    const char* call;
    const char* outcome;  // the note it leaves, or the start of the error
  } cases[] = {
      {"this.engine.register_timeout(this.entity, \"f\", 2)", "integer form"},
      {"this.engine.register_timeout(this.entity, \"f\", 2.0)", "float form"},
      {"register_timeout(this.engine, this.entity, \"f\", 2)", "integer form"},
      {"this.engine.register_timeout(this.entity, \"f\", \"2\")", "Function not found: register_timeout"},
      {"this.engine.get_entity_position(5)", "Function not found: get_entity_position"},
      {"get_entity_position(this.entity)", "Function not found: get_entity_position"},
      {"this.engine.note(this.engine.get_entity_position(this.entity).x)", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ScriptWorld w;
    const ScriptId id = w.compile(std::string("fn go() { ") + c.call + "; }");
    // The script reads `this.entity`, so the entry goes into the state object after compiling,
    // which creates that state, and before the call.
    w.context().states.at(id).map_mut()["entity"] = w.entity(7);
    const std::string result = w.call(id, "go");
    // A call that succeeds is judged by its newest note and one that fails by its error text. "no
    // note" turns a success that left nothing behind into a visible mismatch.
    const std::string outcome = result == "ok" ? (w.notes().empty() ? "no note" : w.notes().back()) : result;
    EXPECT_EQ(outcome.substr(0, std::string(c.outcome).size()), c.outcome) << outcome;
    if (result != "ok") {
      EXPECT_TRUE(w.notes().empty()) << "a failed call changes nothing";
    }
  }
}

TEST(ScriptEngine, ThisCarriesTheEngineHandleAndTheHostValuesKeepTheirKind) {
  ScriptWorld w;
  const ScriptId id = w.compile(R"(
    fn show(id, amount) {
      [type_of(this.engine), type_of(id), `${id}`, id.to_int() + 1, id == id, type_of(amount), `${amount}`,
       amount.to_float(), amount.to_int(), type_of(this.entity), `${this.entity}`]
    }
    fn too_big(id) { id.to_int() }
  )");
  w.context().states.at(id).map_mut()["entity"] = w.entity(3, 2);
  const ScriptTypes& types = w.context().types;
  // The engine is called directly here because `w.call` reports only "ok" or an error, while this
  // test needs the returned array.
  rhai::Scope& scope = w.context().scopes.at(id);
  // The u64 41 becomes a script integer through `to_int()`, so adding 1 gives 42. 2.5 is exact in
  // binary and prints alike as f32 and as f64, and `to_int()` cuts it to 2.
  const rhai::Value args[] = {uint64_value(types, 41), float32_value(types, 2.5f)};
  auto result = w.context().engine->call(w.context().asts.at(id), scope, w.context().states.at(id), "show", args);
  ASSERT_TRUE(result.ok()) << result.error.text();
  EXPECT_EQ(w.context().engine->to_debug(*result.value),
            "[\"velmoran::core::scripts::GameEngine\", \"u64\", \"41\", 42, true, \"f32\", \"2.5\", 2.5, 2, "
            "\"Entity\", \"Entity(3, Generation(2))\"]");
  // ~0ull is 2^64 - 1, above the largest script integer 2^63 - 1. The conversion has to fail
  // rather than wrap to -1.
  EXPECT_NE(w.call(id, "too_big", {uint64_value(types, ~0ull)}).find("Integer overflow"), std::string::npos);

  // The host values come back as they went in; anything else is no entity.
  EXPECT_EQ(entity_of(types, w.entity(3, 2)), (ecs::Entity{3, 2}));
  // The number 3 equals the index of the entity above, but only the kind of a value makes it an
  // entity, for a plain integer as for a u64.
  EXPECT_FALSE(entity_of(types, rhai::Value(std::int64_t(3))).has_value());
  EXPECT_FALSE(entity_of(types, uint64_value(types, 3)).has_value());
  const GameEngine* handle = game_engine_of(types, w.context().states.at(id).as_map().at("engine"));
  ASSERT_NE(handle, nullptr);
  // The handle refers to the same world and the same globals as the context, not to copies, so
  // what a script changes through it is seen by the server.
  EXPECT_EQ(handle->world, w.world);
  EXPECT_EQ(handle->globals, w.context().globals);
}

TEST(ScriptEngine, LimitsEndOnlyTheCallThatPassesThem) {
  ScriptWorld w;
  // `nest` is itself one call and `depth(n)` makes n + 1 more: nest(10) needs 12 levels and stays
  // within the limit of 16, nest(20) would need 22.
  const ScriptId id = w.compile(R"(
    fn depth(n) { if n == 0 { 0 } else { depth(n - 1) } }
    fn nest(n) { depth(n); () }
    fn spin(n) { let i = 0; while i < n { i += 1; } this.spun = i; }
  )");
  struct Case {
    const char* function;
    std::int64_t n;
    const char* outcome;
  } cases[] = {
      {"nest", 10, "ok"},
      {"nest", 20, "Stack overflow"},
      {"spin", 1'000, "ok"},
      {"spin", 20'000, "Too many operations"},
      // Each call counts from zero: four together would pass the limit.
      {"spin", 1'001, "ok"},
      {"spin", 1'002, "ok"},
      {"spin", 1'003, "ok"},
      {"spin", 1'004, "ok"},
  };
  // The cases share one world and one script, in this order, so the calls after each failure also
  // show that the script stays usable.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.n));
    const std::string result = w.call(id, c.function, {rhai::Value(c.n)});
    EXPECT_EQ(result.substr(0, std::string(c.outcome).size()), c.outcome) << result;
  }
  // `spin` stores its count only after the loop, so the call stopped at 20'000 never reaches the
  // assignment. The state outlives each call and holds the count of the last one, 1004.
  EXPECT_EQ(w.state_entry(id, "spun"), "1004");
}

TEST(ScriptEngine, LimitsHaveTheGameEnginesValues) {
  const ScriptContext context = build_game_engine();
  const rhai::Limits& limits = context.engine->limits();
  EXPECT_EQ(limits.max_call_depth, 16u);
  EXPECT_EQ(limits.max_expr_depth, 64u);
  EXPECT_EQ(limits.max_function_expr_depth, 32u);
  EXPECT_EQ(limits.max_operations, 10'000u);
  EXPECT_EQ(limits.max_text_bytes, std::size_t(1) << 20);
  EXPECT_EQ(limits.max_elements, 100'000u);
  EXPECT_EQ(limits.max_nesting, 64u);
  // A context has no world until `install_world` gives it one, but its globals exist from the
  // start. Ids count up from 0, so the first script gets 1.
  EXPECT_FALSE(context.world.has_value());
  EXPECT_EQ(context.last_script_id, 0u);
  EXPECT_TRUE(context.asts.empty() && context.states.empty() && context.globals->values.empty());
}

TEST(ScriptEngine, TheRandomPackageAndTheStandardLibraryArePresent) {
  ScriptWorld w;
  const ScriptId id = w.compile(R"(
    fn go() {
      let r = rand(1, 6);
      let a = [1, 2, 3];
      a.shuffle();
      print(`${r >= 1 && r <= 6} ${a.len()} ${type_of(rand_float())} ${type_of(rand_bool())}`);
      debug("x");
    }
  )");
  EXPECT_EQ(w.call(id, "go"), "ok");
  // Exactly one line: the text given to `debug` must not arrive at the print callback.
  ASSERT_EQ(w.printed.size(), 1u);
  EXPECT_EQ(w.printed[0], "true 3 f64 bool");
}

TEST(ScriptGlobals, KeepAtMostTheirLimitOfKeysAndOfBytes) {
  ScriptGlobals globals;
  // Fills the store with the keys "0" to "99999". `set` returns nothing on success and the error
  // text when it refuses.
  for (std::size_t i = 0; i < ScriptGlobals::kMaxEntries; ++i) {
    ASSERT_FALSE(globals.set(std::to_string(i), rhai::Value(1)));
  }
  EXPECT_EQ(globals.set("one more", rhai::Value(2)), "Too many global values: at most 100000");
  EXPECT_EQ(globals.values.count("one more"), 0u);
  // "7" is among the keys stored above, so the number of entries does not grow and the full store
  // still accepts it.
  EXPECT_FALSE(globals.set("7", rhai::Value(3))) << "a known key is always replaced";
  EXPECT_EQ(globals.values.at("7").as_int(), 3);

  // Large texts: the budget counts every key and value; replacing a value
  // frees what the old one held.
  ScriptGlobals texts;
  const rhai::Value mebibyte(std::string(std::size_t{1} << 20, 'x'));
  std::size_t stored = 0;
  while (!texts.set("text" + std::to_string(stored), mebibyte)) ++stored;
  // 64 such texts would take the whole 64 MiB for their characters alone, leaving no room for
  // keys, so the set of "text63" is refused.
  EXPECT_EQ(stored, 63u) << "64 MiB hold 63 texts of 1 MiB with their keys";
  EXPECT_EQ(texts.values.size(), 63u);
  EXPECT_LE(texts.bytes, ScriptGlobals::kMaxBytes);
  // About 63 MiB are in use, so another full MiB would not fit. This passes only if the old
  // value's bytes are given back before the limit is tested.
  EXPECT_EQ(texts.set("text0", mebibyte), std::nullopt) << "the same size again fits";
  EXPECT_EQ(texts.set("text0", rhai::Value(1)), std::nullopt);
  EXPECT_EQ(texts.set("new", mebibyte), std::nullopt) << "room freed by the replacement";
  const rhai::Value nested(rhai::Array(3, rhai::Value(rhai::Array(2, rhai::Value("ab")))));
  // Each value counts 16 bytes plus its content: a two-letter text 18, an inner array 16 + 2 * 18
  // = 52, the whole 16 + 3 * 52 = 172.
  EXPECT_EQ(value_footprint(nested), 16u + 3 * (16 + 2 * (16 + 2)));
}

TEST(SharedScriptContext, IsBuiltOnceWithTheTableSetBeforeItsFirstUse) {
  int tables_built = 0;
  // This has to come before anything in the process uses the shared context, since the table is
  // refused once the engine exists. The lambda may hold a reference to a local because it runs
  // once, within this test.
  ASSERT_TRUE(set_script_api([&tables_built](const ScriptTypes&) {
    ++tables_built;
    // The parameter list is empty although the script calls `this.engine.answer()`: the engine
    // handle in front is not listed.
    return std::vector<ScriptFunction>{{"answer", {}, [](rhai::NativeCall&) { return rhai::Value(42); }}};
  }));
  ScriptContextCell& first = shared_script_context();
  EXPECT_EQ(&first, &shared_script_context());
  EXPECT_EQ(tables_built, 1);
  EXPECT_FALSE(set_script_api({})) << "too late: the engine exists";

  // The cell's lock is held for as long as the test works with the shared engine.
  std::lock_guard guard(first.lock);
  auto script = first.context.engine->compile("fn go() { this.engine.answer() }");
  ASSERT_TRUE(script.ok()) << script.error.text();
  rhai::Map state;
  // The script is not registered in the store, so the test builds its state and scope itself. A
  // null world is enough, as `answer` never touches the handle.
  state["engine"] = game_engine_value(first.context.types, GameEngine{first.context.globals, nullptr});
  rhai::Value self(std::move(state));
  rhai::Scope scope;
  auto result = first.context.engine->call(*script.value, scope, self, "go", {});
  ASSERT_TRUE(result.ok()) << result.error.text();
  EXPECT_EQ(result.value->as_int(), 42);
}

}  // namespace context_test_cases
}  // namespace velmoran::core::scripts

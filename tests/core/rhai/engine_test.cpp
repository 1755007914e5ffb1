// The interpreter's host interface: typed native overloads, host types with
// their names, printing and equality, and calls with `this` and a scope.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/rhai/engine.h"

namespace engine_test_cases {

using namespace velmoran::rhai;

struct Host {
  Engine engine;
  std::vector<std::string> printed;
  Host() {
    Limits l;
    l.max_call_depth = 16;
    l.max_operations = 10'000;
    engine.set_limits(l);
    engine.on_print([this](std::string_view s) { printed.emplace_back(s); });
  }
  Script compile(std::string_view src) {
    auto s = engine.compile(src);
    EXPECT_TRUE(s.ok()) << s.error.text();
    return *s.value;
  }
  // The run's value printed in debug form, or the error's kind name.
  std::string eval(std::string_view src) {
    auto s = engine.compile(src);
    if (!s.ok()) return std::string(error_kind_name(s.error.kind));
    Scope scope;
    auto r = engine.run(*s.value, scope);
    return r.ok() ? engine.to_debug(*r.value) : std::string(error_kind_name(r.error.kind));
  }
};

TEST(RhaiNatives, OverloadsAreChosenByTheExactKindOfEachArgument) {
  Host h;
  h.engine.register_fn("pick", {Param::of_kind(Kind::Int)}, [](NativeCall&) { return Value("integer"); });
  h.engine.register_fn("pick", {Param::of_kind(Kind::Float)}, [](NativeCall&) { return Value("float"); });
  h.engine.register_fn("pick", {Param::of_kind(Kind::Int), Param::any()}, [](NativeCall& c) {
    return Value("integer and " + std::string(c.engine.type_name(c.arg(1))));
  });
  struct Case {
    const char* script;
    const char* result;
  } cases[] = {
      {"pick(2)", "\"integer\""},
      {"pick(2.0)", "\"float\""},
      {"2.pick()", "\"integer\""},
      {"(2.5).pick()", "\"float\""},
      {"pick(1, [])", "\"integer and array\""},
      {"pick(\"2\")", "ErrorFunctionNotFound"},
      {"pick(true)", "ErrorFunctionNotFound"},
      {"pick(1.0, 2)", "ErrorFunctionNotFound"},
  };
  for (auto& c : cases) EXPECT_EQ(h.eval(c.script), c.result) << c.script;
}

TEST(RhaiNatives, MethodFormChangesTheReceiverAndFailuresCarryThePosition) {
  Host h;
  h.engine.register_fn("grow", {Param::of_kind(Kind::Map), Param::of_kind(Kind::Int)}, [](NativeCall& c) {
    c.arg(0).map_mut()["size"] = Value(c.arg(1).as_int());
    return Value();
  });
  h.engine.register_fn("refuse", {}, [](NativeCall& c) -> Value { c.fail("refused"); });
  EXPECT_EQ(h.eval("let m = #{}; m.grow(3); m"), "#{\"size\": 3}");
  EXPECT_EQ(h.eval("let m = #{}; grow(m, 3); m"), "#{}");  // function form gets a copy
  auto s = h.compile("let a = 1;\n  refuse()");
  Scope scope;
  auto r = h.engine.run(s, scope);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.kind, ErrorKind::Runtime);
  EXPECT_EQ(r.error.text(), "refused (line 2, position 3)");
}

TEST(RhaiHostTypes, PrintCompareAndNameThemselves) {
  Host h;
  std::uint32_t entity = h.engine.register_type(
      "Entity", {[](const Value& v) { return "Entity(" + std::to_string(v.host_bits()) + ")"; }, nullptr});
  std::uint32_t u64 = h.engine.register_type(
      "u64", {[](const Value& v) { return std::to_string(v.host_bits()); }, nullptr});
  std::uint32_t handle = h.engine.register_type("velmoran::core::scripts::GameEngine");
  h.engine.register_fn("to_int", {Param::host(u64)},
                       [](NativeCall& c) { return Value(static_cast<std::int64_t>(c.arg(0).host_bits())); });
  h.engine.register_fn("id_of", {Param::host(handle), Param::host(entity)},
                       [u64](NativeCall& c) { return Value::custom(u64, c.arg(1).host_bits() + 100); });
  h.engine.register_getter(entity, "index", [](NativeCall& c) { return Value(static_cast<std::int64_t>(c.arg(0).host_bits())); });

  auto script = h.compile(R"(
    fn show(e, other) {
      let id = this.engine.id_of(e);
      [type_of(this.engine), type_of(e), `${e}`, e == other, e == 7, `${id}`, id.to_int() + 1, e.index, e.index.max(9)]
    }
    fn wrong() { this.engine.id_of(5) }
  )");
  Scope scope;
  Map state;
  state["engine"] = Value::shared(handle, std::make_shared<int>(0));
  Value self(std::move(state));
  Value args[] = {Value::custom(entity, 7), Value::custom(entity, 7)};
  auto r = h.engine.call(script, scope, self, "show", args);
  ASSERT_TRUE(r.ok()) << r.error.text();
  EXPECT_EQ(h.engine.to_debug(*r.value),
            "[\"velmoran::core::scripts::GameEngine\", \"Entity\", \"Entity(7)\", true, false, \"107\", 108, 7, 9]");
  auto bad = h.engine.call(script, scope, self, "wrong", {});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error.kind, ErrorKind::FunctionNotFound);
  EXPECT_EQ(bad.error.message, "Function not found: id_of (velmoran::core::scripts::GameEngine, i64)");
}

TEST(RhaiCalls, ThisAndTheScopeKeepWhatEachCallLeaves) {
  Host h;
  auto script = h.compile(R"(
    fn step(n) {
      this.total += n;
      let last = n;
      let seen = seen + 1;
      offset + this.total;
    }
    fn fail_after_change() { this.total = -1; let seen = 99; let kept = "before"; throw "late"; let after = 1; }
  )");
  Scope scope;
  scope.push("offset", Value(std::int64_t{1000}));
  scope.push("seen", Value(std::int64_t{0}));
  Value self(Map{{"total", Value(std::int64_t{0})}});
  for (std::int64_t n : {1, 2, 3}) {
    Value arg(n);
    auto r = h.engine.call(script, scope, self, "step", {&arg, 1});
    ASSERT_TRUE(r.ok()) << r.error.text();
  }
  Value arg(std::int64_t{4});
  auto r = h.engine.call(script, scope, self, "step", {&arg, 1});
  EXPECT_EQ(h.engine.to_debug(*r.value), "1010");
  EXPECT_EQ(h.engine.to_debug(self), "#{\"total\": 10}");
  // One entry per name, the newest value.
  std::vector<std::string> names;
  for (std::size_t i = 0; i < scope.size(); ++i) names.push_back(scope.name(i) + "=" + h.engine.to_debug(scope.value(i)));
  EXPECT_EQ(names, (std::vector<std::string>{"offset=1000", "seen=4", "last=4"}));

  // A failed call keeps its changes too: the variables it defined before failing stay.
  auto failed = h.engine.call(script, scope, self, "fail_after_change", {});
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(h.engine.to_debug(self), "#{\"total\": -1}");
  names.clear();
  for (std::size_t i = 0; i < scope.size(); ++i) names.push_back(scope.name(i) + "=" + h.engine.to_debug(scope.value(i)));
  EXPECT_EQ(names, (std::vector<std::string>{"offset=1000", "seen=99", "last=4", "kept=\"before\""}));
}

TEST(RhaiCalls, RecursionStopsBeforeTheNativeStackWhateverTheLimit) {
  Host h;
  Limits unlimited;
  unlimited.max_call_depth = 0;
  h.engine.set_limits(unlimited);
  auto s = h.compile("fn f(n) { f(n + 1) } f(0)");
  Scope scope;
  auto r = h.engine.run(s, scope);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.message, "Stack overflow: more than 256 nested function calls");
}

TEST(RhaiCalls, ARunLeavesItsTopLevelVariablesForLaterCalls) {
  Host h;
  auto script = h.compile("let speed = 3; let speed = speed * 2; let unused; fn read() { speed + 1 }");
  Scope scope;
  Value self;
  ASSERT_TRUE(h.engine.run(script, scope).ok());
  ASSERT_EQ(scope.size(), 1u);
  EXPECT_EQ(scope.name(0), "speed");
  EXPECT_EQ(h.engine.to_debug(*h.engine.call(script, scope, self, "read", {}).value), "7");
}

TEST(RhaiCalls, EachCallStartsAFreshOperationCount) {
  Host h;
  auto script = h.compile("fn work(n) { let i = 0; while i < n { i += 1; } i }");
  Scope scope;
  Value self;
  auto call = [&](std::int64_t n) {
    Value arg(n);
    return h.engine.call(script, scope, self, "work", {&arg, 1});
  };
  EXPECT_TRUE(call(1000).ok());
  EXPECT_TRUE(call(1000).ok());
  auto over = call(20000);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error.kind, ErrorKind::TooManyOperations);
  EXPECT_TRUE(call(1000).ok());
}

TEST(RhaiCalls, MissingFunctionsAndArityFailWithNotFound) {
  Host h;
  auto script = h.compile("fn one(a) { a } fn one(a, b) { a + b } fn two() { let f = |x| x; f }");
  EXPECT_EQ(script.function_names(), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(script.has_function("one"));
  EXPECT_FALSE(script.has_function("init"));
  Scope scope;
  Value self;
  auto none = h.engine.call(script, scope, self, "init", {});
  EXPECT_EQ(none.error.kind, ErrorKind::FunctionNotFound);
  Value args[] = {Value(std::int64_t{1}), Value(std::int64_t{2}), Value(std::int64_t{3})};
  EXPECT_EQ(h.engine.call(script, scope, self, "one", {args, 3}).error.kind, ErrorKind::FunctionNotFound);
  EXPECT_EQ(h.engine.to_debug(*h.engine.call(script, scope, self, "one", {args, 2}).value), "3");
}

TEST(RhaiCompile, ErrorsNameTheConstructAndItsPosition) {
  Host h;
  struct Case {
    const char* source;
    const char* text;
  } cases[] = {
      {"let x = 1;\nlet y = x +;", "unexpected ';' (line 2, position 12)"},
      {"let v = eval(\"1\");", "'eval' is not supported (line 1, position 9)"},
      {"fn f() { fn g() {} }", "functions can only be defined at the top level of a script (line 1, position 10)"},
      {"break;", "'break' outside a loop (line 1, position 1)"},
      {"let s = \"open", "unterminated string (line 1, position 14)"},
      {"fn f(a) {} fn f(b) {}", "function 'f' with 1 parameters is already defined (line 1, position 12)"},
      {"\xff", "script text is not valid UTF-8"},
  };
  for (auto& c : cases) {
    auto s = h.engine.compile(c.source);
    ASSERT_FALSE(s.ok()) << c.source;
    EXPECT_EQ(s.error.kind, ErrorKind::Parsing) << c.source;
    EXPECT_EQ(s.error.text(), c.text) << c.source;
  }
}

// A chain of N operators after a first operand: "x + x + ...", "m.a.a...".
std::string chain(const char* first, const char* link, std::size_t n) {
  std::string out = first;
  for (std::size_t i = 0; i < n; ++i) out += link;
  return out;
}

TEST(RhaiCompile, ChainsCountTowardTheDepthLikeNesting) {
  Host h;
  Limits l;
  l.max_expr_depth = 64;
  l.max_function_expr_depth = 32;
  h.engine.set_limits(l);
  struct Case {
    const char* first;
    const char* link;
  } cases[] = {{"1", " + 1"}, {"()", " ?? 1"}, {"m", ".a"}, {"m", "[\"a\"]"}, {"m", ".len()"},
               {"2", " ** 1"}, {"true", " && true"}};
  const std::string too_deep = "expression nested too deeply (limit 64)";
  for (auto& c : cases) {
    // A statement takes one level, so 63 links fit at the top level and the 64th does not.
    std::string fits = "let m = #{}; " + chain(c.first, c.link, 63);
    auto ok = h.engine.compile(fits);
    EXPECT_TRUE(ok.ok()) << c.link << ": " << ok.error.text();
    for (std::size_t n : {64, 100'000}) {
      auto bad = h.engine.compile("let m = #{}; " + chain(c.first, c.link, n));
      ASSERT_FALSE(bad.ok()) << c.link << " x" << n;
      EXPECT_EQ(bad.error.kind, ErrorKind::Parsing);
      EXPECT_EQ(bad.error.message, too_deep) << c.link << " x" << n;
    }
  }
  // Inside a function: the body and the statement take two levels.
  EXPECT_EQ(h.eval("fn f() { " + chain("1", " + 1", 30) + " } f()"), "31");
  auto in_fn = h.engine.compile("fn f() { " + chain("1", " + 1", 31) + " }");
  ASSERT_FALSE(in_fn.ok());
  EXPECT_EQ(in_fn.error.message, "expression nested too deeply (limit 32 inside functions)");
  // An operand nested deeply sits below the chain built on it.
  EXPECT_EQ(h.eval("let x = " + chain("1", " + 1", 62) + "; x"), "63");
  EXPECT_EQ(h.eval("let x = ((1)) + " + chain("1", " + 1", 61) + "; x"), "ErrorParsing");
}

TEST(RhaiLimits, LibraryCallsChargeOperationsForTheSizeOfTheirWork) {
  Host h;
  Limits l;
  l.max_operations = 10'000;
  l.max_text_bytes = 4 << 20;
  l.max_elements = 300'000;
  h.engine.set_limits(l);
  // A 1 MiB text and a 100,000-element array; then one expression repeated:
  // each pass costs about a thousand operations, so the budget ends the loop early.
  const char* setup = "let s = \"x\"; s.pad(1048576, \"x\"); let a = []; a.pad(100000, 1); let n = 0; ";
  const char* cases[] = {
      "s.index_of(\"y\")", "s.index_of('y')", "s.contains(\"y\")", "\"y\" in s", "s.to_upper()", "s.len()",
      "s.sub_string(5)", "s.split(\"y\")", "let t = s; t.replace(\"y\", \"z\")", "s + \"y\"",
      "a.contains(7)", "a.index_of(7)", "7 in a", "a + a", "let b = a; b.reverse()", "a.extract(1)", "a == a",
  };
  for (const char* c : cases) {
    std::string src = std::string(setup) + "while n < 100 { " + c + "; n += 1; } n";
    EXPECT_EQ(h.eval(src), "ErrorTooManyOperations") << c;
  }
  // Small inputs cost what they did: one operation per call.
  EXPECT_EQ(h.eval("let s = \"abc\"; let n = 0; while n < 200 { s.index_of(\"c\"); n += 1; } n"), "200");
}

TEST(RhaiStrings, SearchesCountCharactersNotBytes) {
  Host h;
  struct Case {
    const char* script;
    const char* result;
  } cases[] = {
      {"\"héllo wörld\".index_of(\"w\")", "6"},
      {"\"héllo wörld\".index_of('ö')", "7"},
      {"\"héllo wörld\".index_of(\"l\", 4)", "9"},
      {"\"héllo wörld\".index_of(\"l\", -3)", "9"},
      {"\"héllo\".index_of(\"x\")", "-1"},
      {"\"héllo\".index_of(\"\", 2)", "2"},
      {"\"héllo\".index_of(\"h\", 99)", "-1"},
      {"\"aaaaaaaaab\".contains(\"aaab\")", "true"},
      {"\"a,b,,c\".split(\",\")", "[\"a\", \"b\", \"\", \"c\"]"},
      {"let s = \"ééé\"; s.replace(\"é\", \"e\"); s", "\"eee\""},
      {"\"ab\" in \"cabd\"", "true"},
  };
  for (auto& c : cases) EXPECT_EQ(h.eval(c.script), c.result) << c.script;
}

TEST(RhaiMath, MinAndMaxOfAnIntegerAndAFloatAreFloats) {
  Host h;
  struct Case {
    const char* script;
    const char* result;
  } cases[] = {
      {"min(1, 2.5)", "1.0"}, {"max(1, 2.5)", "2.5"}, {"min(2.5, 1)", "1.0"},
      {"max(-3.5, 2)", "2.0"}, {"3.max(1.5)", "3.0"}, {"min(1, 2)", "1"},
  };
  for (auto& c : cases) EXPECT_EQ(h.eval(c.script), c.result) << c.script;
}

TEST(RhaiLimits, CurriedArgumentsAreContentsOfTheirFunctionPointer) {
  Host h;
  Limits l;
  l.max_operations = 10'000;
  l.max_text_bytes = 1 << 20;
  l.max_elements = 100'000;
  l.max_nesting = 64;
  h.engine.set_limits(l);
  h.engine.on_print([&](std::string_view s) { h.printed.emplace_back(s); });
  // Each step holds eight copies of the last: the elements grow eightfold.
  auto s = h.compile(R"(
    fn x() {}
    let f = Fn("x");
    for i in 0..8 { f = f.curry(f, f, f, f, f, f, f, f); print(i); }
  )");
  Scope scope;
  auto r = h.engine.run(s, scope);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.kind, ErrorKind::DataTooLarge);
  EXPECT_EQ(h.printed, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(h.eval("let f = Fn(\"max\").curry([1, 2], \"a\"); [f == f, `${f}`]"),
            "[true, \"Fn(max, [1, 2], \\\"a\\\")\"]");
  // Curried arguments nest like arrays.
  EXPECT_EQ(h.eval("let f = Fn(\"x\"); for i in 0..70 { f = f.curry(f); } 0"), "ErrorDataTooLarge");
}

TEST(RhaiLimits, TextFormsAndEqualityStopAtTheLimits) {
  Host h;
  Limits l;
  l.max_operations = 100'000;  // building the big array takes more than a game call's budget
  l.max_text_bytes = 1 << 20;
  l.max_elements = 100'000;
  h.engine.set_limits(l);
  // 100,000 elements of 19 digits are within the limits; their text is not.
  const char* big = "let a = []; a.pad(100000, 1000000000000000000); ";
  for (const char* use : {"print(a)", "debug(a)", "a.to_string()", "`${a}`", "\"\" + a", "throw a"})
    EXPECT_EQ(h.eval(std::string(big) + use), "ErrorDataTooLarge") << use;
  EXPECT_EQ(h.eval(std::string(big) + "a.len()"), "100000");
  // A value from the host past the element limit cannot be compared whole.
  auto s = h.compile("fn same(v) { v == v }");
  Array items(200'000, Value(std::int64_t{1}));
  Value arg{Array(items)};
  Scope scope;
  Value self;
  auto r = h.engine.call(s, scope, self, "same", {&arg, 1});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.kind, ErrorKind::DataTooLarge);
}

TEST(RhaiModules, AModuleIsLoadedOnceAndCached) {
  Host h;
  h.engine.set_module_folder("core/rhai/corpus/modules");
  auto a = h.compile("import \"helpers\" as h; h::double(2)");
  auto b = h.compile("import \"helpers\" as x; x::double(3)");
  Scope scope;
  EXPECT_EQ(h.engine.to_debug(*h.engine.run(a, scope).value), "4");
  EXPECT_EQ(h.engine.to_debug(*h.engine.run(b, scope).value), "6");
  EXPECT_EQ(h.printed, (std::vector<std::string>{"helpers loaded"}));
}

// A folder of module files for one test, removed afterwards.
struct ModuleFolder {
  std::filesystem::path root;
  ModuleFolder() {
    root = std::filesystem::temp_directory_path() /
           ("rhai-modules-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(root);
  }
  ~ModuleFolder() { std::filesystem::remove_all(root); }
  void write(const std::string& name, const std::string& text) { std::ofstream(root / (name + ".rhai")) << text; }
};

TEST(RhaiModules, TopLevelsRunOnTheImportingCompilesOperations) {
  Host h;  // 10,000 operations
  ModuleFolder folder;
  h.engine.set_module_folder(folder.root);
  // Each module's top level takes about 4,000 operations: two fit in one compile, three do not.
  const std::string busy = "let i = 0; while i < 500 { i += 1; } export const DONE = i;";
  for (const char* name : {"a", "b", "c"}) folder.write(name, busy);
  folder.write("two", "import \"a\" as a; import \"b\" as b; export const SUM = a::DONE + b::DONE;");
  auto two = h.engine.compile("import \"two\" as t; t::SUM");
  ASSERT_TRUE(two.ok()) << two.error.text();
  Scope scope;
  EXPECT_EQ(h.engine.to_debug(*h.engine.run(*two.value, scope).value), "1000");
  // The loaded ones are cached; the third is charged alone, with another
  // module's top level in the same compile.
  folder.write("d", busy);
  folder.write("e", busy);
  folder.write("f", busy);
  auto three = h.engine.compile("import \"d\" as d; import \"e\" as e; import \"f\" as f; 0");
  ASSERT_FALSE(three.ok());
  EXPECT_EQ(three.error.kind, ErrorKind::ModuleNotFound);
  EXPECT_NE(three.error.message.find("Too many operations"), std::string::npos) << three.error.message;
}

TEST(RhaiModules, AFailedModuleStaysFailedUntilTheModulesAreForgotten) {
  Host h;
  ModuleFolder folder;
  h.engine.set_module_folder(folder.root);
  folder.write("m", "export const X = 1 / 0;");
  const char* importer = "import \"m\" as m; m::X";
  auto first = h.engine.compile(importer);
  ASSERT_FALSE(first.ok());
  // Mended on disk, the module still fails: its failure is kept, and it does not run again.
  folder.write("m", "print(\"ran\"); export const X = 7;");
  auto second = h.engine.compile(importer);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error.message, first.error.message);
  EXPECT_TRUE(h.printed.empty());
  h.engine.forget_modules();
  auto third = h.engine.compile(importer);
  ASSERT_TRUE(third.ok()) << third.error.text();
  Scope scope;
  EXPECT_EQ(h.engine.to_debug(*h.engine.run(*third.value, scope).value), "7");
  EXPECT_EQ(h.printed, (std::vector<std::string>{"ran"}));
}

TEST(RhaiCalls, AFunctionTheHostCallsSeesItsScopeAndTheFunctionsItCallsDoNot) {
  Host h;
  auto script = h.compile(R"(
    fn init() { [entity, is_def_var("entity"), helper(), pointer().call()] }
    fn helper() { is_def_var("entity") }
    fn pointer() { || entity }
    fn reads() { entity_of_helper() }
    fn entity_of_helper() { entity }
  )");
  Scope scope;
  scope.push("entity", Value(std::int64_t{7}));
  Value self;
  auto r = h.engine.call(script, scope, self, "init", {});
  ASSERT_TRUE(r.ok()) << r.error.text();
  // A closure sees what its caller sees: made in `pointer`, called from `init`.
  EXPECT_EQ(h.engine.to_debug(*r.value), "[7, true, false, 7]");
  auto nested = h.engine.call(script, scope, self, "reads", {});
  ASSERT_FALSE(nested.ok());
  EXPECT_EQ(nested.error.kind, ErrorKind::VariableNotFound);
}

TEST(RhaiClosures, CyclesThroughCapturedVariablesAreFreed) {
  Host h;
  Limits l;
  l.max_operations = 0;
  h.engine.set_limits(l);
  // Each pass leaves a variable that holds a closure capturing it, alone or through an array.
  auto script = h.compile(R"(
    fn churn(n) {
      for i in 0..n { let f = (); f = || f; let a = []; let g = || a.len(); a.push(g); }
      let kept = 0;
      let keep = || { kept += 1; kept };
      this.keep = keep;
    }
    fn use_it(f) { f.call(); f.call() }
  )");
  Scope scope;
  Value self{Map{}};
  Value n(std::int64_t{20'000});
  for (int call = 0; call < 5; ++call) ASSERT_TRUE(h.engine.call(script, scope, self, "churn", {&n, 1}).ok());
  // 200,000 cycles made; what is left is the last collection's leftovers and
  // the variables `this` keeps (one per call's closure).
  EXPECT_LT(h.engine.captured_variables(), 5'000u);
  // A closure kept by the host's value keeps its variable working.
  Value keep = self.as_map().at("keep");
  EXPECT_EQ(keep.kind(), Kind::FnPtr);
  Value arg = keep;
  auto r = h.engine.call(script, scope, self, "use_it", {&arg, 1});
  ASSERT_TRUE(r.ok()) << r.error.text();
  EXPECT_EQ(h.engine.to_debug(*r.value), "2");
}

TEST(RhaiStrings, TextFromTheHostIsValidUtf8AndIndexingInventsNoCharacter) {
  Host h;
  std::uint32_t handle = h.engine.register_type("Handle");
  h.engine.register_fn("host_text", {Param::host(handle)}, [](NativeCall&) { return Value(std::string("a\xff" "b\xe2\x82")); });
  auto script = h.compile(R"(
    fn show(s) { [s, s.len(), s[0], s[-1], s.to_chars(), s.bytes] }
    fn from_host() { let s = this.handle.host_text(); [s, s.len(), s[1]] }
    fn from_scope() { [name, name.len()] }
  )");
  struct Case {
    std::string input;
    const char* shown;
  } cases[] = {
      {"\xff", "[\"\uFFFD\", 1, '\uFFFD', '\uFFFD', ['\uFFFD'], 3]"},
      {"a\xc3(b", "[\"a\uFFFD(b\", 4, 'a', 'b', ['a', '\uFFFD', '(', 'b'], 6]"},
      // A sequence that breaks off, or that would give a surrogate, is one replacement.
      {"\xe2\x82", "[\"\uFFFD\", 1, '\uFFFD', '\uFFFD', ['\uFFFD'], 3]"},
      {"\xed\xa0\x80x", "[\"\uFFFDx\", 2, '\uFFFD', 'x', ['\uFFFD', 'x'], 4]"},
      {"h\xc3\xa9", "[\"h\xc3\xa9\", 2, 'h', '\xc3\xa9', ['h', '\xc3\xa9'], 3]"},  // valid text stays
  };
  Scope scope;
  Value self{Map{{"handle", Value::shared(handle, std::make_shared<int>(0))}}};
  for (auto& c : cases) {
    Value arg(c.input);
    auto r = h.engine.call(script, scope, self, "show", {&arg, 1});
    ASSERT_TRUE(r.ok()) << r.error.text();
    EXPECT_EQ(h.engine.to_debug(*r.value), c.shown) << c.input;
  }
  // A host function's result and a scope variable the host pushes are checked the same way.
  auto r = h.engine.call(script, scope, self, "from_host", {});
  ASSERT_TRUE(r.ok()) << r.error.text();
  EXPECT_EQ(h.engine.to_debug(*r.value), "[\"a\uFFFDb\uFFFD\", 4, '\uFFFD']");
  scope.push("name", Value(std::string("x\x80")));
  r = h.engine.call(script, scope, self, "from_scope", {});
  ASSERT_TRUE(r.ok()) << r.error.text();
  EXPECT_EQ(h.engine.to_debug(*r.value), "[\"x\uFFFD\", 2]");
}

}  // namespace engine_test_cases

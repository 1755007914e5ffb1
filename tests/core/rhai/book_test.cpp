// The language as the Rhai book documents it: the book's examples, chapter
// by chapter, each a script with the lines it prints (or, last, the error kind
// it ends with), run under the game's limits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rhai/engine.h"

namespace book_test_cases {

using namespace velmoran::rhai;

struct Case {
  const char* script;
  const char* out;  // printed lines joined by "\n"; "error: <kind>" when it fails
};

Limits game_limits() {
  return Limits{.max_call_depth = 16, .max_expr_depth = 64, .max_function_expr_depth = 32, .max_operations = 10'000,
                .max_text_bytes = 1 << 20, .max_elements = 100'000, .max_nesting = 64};
}

std::string run(const char* script) {
  Engine engine;
  engine.set_limits(game_limits());
  std::vector<std::string> lines;
  auto line = [&](std::string_view s) { lines.emplace_back(s); };
  engine.on_print(line);
  engine.on_debug(line);
  auto compiled = engine.compile(script);
  if (!compiled.ok()) lines.push_back("error: " + std::string(error_kind_name(compiled.error.kind)));
  Scope scope;
  if (compiled.ok())
    if (auto r = engine.run(*compiled.value, scope); !r.ok())
      lines.push_back("error: " + std::string(error_kind_name(r.error.kind)));
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

void expect_all(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(run(c.script), c.out) << c.script;
}

TEST(RhaiBook, VariablesAndConstants) {
  expect_all({
      {"let x = 5; const Y = 10; print(x + Y); let x = \"shadow\"; print(x);", "15\nshadow"},
      {"const Y = 1; Y = 2;", "error: ErrorAssignmentToConstant"},
      {"let x; print(type_of(x));", "()"},
      {"let x = 1; { let x = 2; print(x); } print(x);", "2\n1"},
      {"let x = 1; print(is_def_var(\"x\")); print(is_def_var(\"y\"));", "true\nfalse"},
      {"for i in 0..2 { let y = i; } print(is_def_var(\"y\"));", "false"},
      {"const A = [1]; A.push(2);", "error: ErrorAssignmentToConstant"},
      {"const A = [1, 2]; print(A.len()); print(A.contains(2));", "2\ntrue"},
  });
}

TEST(RhaiBook, NumbersAndOperators) {
  expect_all({
      {"print(1_000_000); print(0xff); print(0b101); print(0o17);", "1000000\n255\n5\n15"},
      {"print(2 + 3 * 4 ** 2); print(10 - 2 - 3); print(-7 / 2); print(-7 % 3);", "50\n5\n-3\n-1"},
      {"print(9223372036854775807 + 1);", "error: ErrorArithmetic"},
      {"print(1 / 0);", "error: ErrorArithmetic"},
      {"print(6 & 3); print(6 | 3); print(6 ^ 3); print(1 << 3); print(-16 >> 2);", "2\n7\n5\n8\n-4"},
      {"print(1.0); print(0.1 + 0.2); print(1e15); print(123456789012345.0); print(1e-20); print(-0.0);",
       "1.0\n0.30000000000000004\n1e15\n1.23456789012345e14\n1e-20\n-0.0"},
      {"print(3.7.floor()); print(3.2.ceiling()); print(3.5.round()); print(3.7.int()); print(3.99.to_int());",
       "3.0\n4.0\n4.0\n3.0\n3"},
      {"print(1 + 2.5); print(3 == 3.0); print(2 < 2.5); print(max(1, 2)); print(min(1.5, 2.0));",
       "3.5\ntrue\ntrue\n2\n1.5"},
      {"print(5.is_odd); print((-5).abs()); print((-3).sign()); print(1.0.is_nan);", "true\n5\n-1\nfalse"},
  });
}

TEST(RhaiBook, IntegerBitFieldsAndTexts) {
  expect_all({
      {"let x = 5; print(x.get_bit(0)); print(x.get_bit(1)); x.set_bit(1, true); print(x);", "true\nfalse\n7"},
      {"print(0b1101.get_bits(1, 2)); let x = 0; x.set_bits(4, 4, 0xf); print(x);", "2\n240"},
      {"let n = 0; for b in 5.bits() { if b { n += 1; } } print(n); print(6.bits(1, 2));", "2\n[true, true]"},
      {"print(255.to_hex()); print(5.to_binary()); print(8.to_octal()); print((-1).to_hex());",
       "ff\n101\n10\nffffffffffffffff"},
      {"print(1.get_bit(64));", "error: ErrorArithmetic"},
  });
}

TEST(RhaiBook, StringsAndCharacters) {
  expect_all({
      {"let s = \"hello\"; print(s.len()); print(s[1]); print(s[-1]); print(s + \" world\");", "5\ne\no\nhello world"},
      {"let s = \"héllo\"; print(s.len); print(s.bytes); print(s.sub_string(1, 3));", "5\n6\néll"},
      {"let s = \"hello\"; s[0] = 'J'; print(s); s[-1] = 'y'; print(s);", "Jello\nJelly"},
      {"let s = \"abc\"; s[1] = \"X\";", "error: ErrorMismatchDataType"},
      {"let x = 41; print(`x is ${x + 1}!`); print(`nested ${`inner ${x}`}`);", "x is 42!\nnested inner 41"},
      {"print('\\u0041'); print(\"\\x41\"); print('a'.to_int()); print(to_char(66)); debug('a');", "A\nA\n97\nB\n'a'"},
      {"print(\"abc\".to_chars()); print(\"abcd\".chars(1..3)); print('1'.is_digit());", "['a', 'b', 'c']\n['b', 'c']\ntrue"},
      {"print(\"a\" + 1); print(1 + \"a\"); print('a' + 'b'); let s = \"a\"; s += 1; s.append('z'); print(s);",
       "a1\n1a\nab\na1z"},
      {"print(\"b\" in \"abc\"); print('c' in \"abc\"); print(\"abc\" < \"abd\");", "true\ntrue\ntrue"},
  });
}

TEST(RhaiBook, StringFunctions) {
  expect_all({
      {"let s = \"  a,b,c  \"; s.trim(); print(s); print(s.split(\",\")); print(\"a b c\".split(' '));",
       "a,b,c\n[\"a\", \"b\", \"c\"]\n[\"a\", \"b\", \"c\"]"},
      {"print(\"a,b,c\".split(\",\", 2)); print(\"a,b,c\".split_rev(\",\")); print(\"a,b,c\".split_rev(\",\", 2));",
       "[\"a\", \"b,c\"]\n[\"c\", \"b\", \"a\"]\n[\"c\", \"a,b\"]"},
      {"print(\"abcd\".split(2)); let s = \"  a \"; s.trim_start(); print(`[${s}]`); s.trim_end(); print(`[${s}]`);",
       "[\"ab\", \"cd\"]\n[a ]\n[a]"},
      {"let s = \"abcdef\"; s.crop(2); print(s); s.crop(1, 2); print(s); let t = \"abcdef\"; t.crop(1..3); print(t);",
       "cdef\nde\nbc"},
      {"let s = \"abcb\"; print(s.index_of('b')); print(s.index_of('b', 2)); print(s.index_of(\"cb\")); print(s.index_of(\"x\"));",
       "1\n3\n2\n-1"},
      {"let s = \"abcabc\"; s.remove(\"b\"); print(s); s.remove('c'); print(s); print(s.pop()); print(s); s.clear(); print(s.len());",
       "acac\naa\na\na\n0"},
      {"let s = \"hello\"; print(s.pop(2)); print(s);", "lo\nhel"},
      {"let s = \"abc\"; s.replace('b', 'x'); print(s); s.replace(\"x\", \"yy\"); print(s); s.set(0, 'Z'); print(s);",
       "axc\nayyc\nZyyc"},
      {"let s = \"ab\"; s.make_upper(); print(s); s.make_lower(); print(s); print(\"Ab\".to_upper()); print('a'.to_upper());",
       "AB\nab\nAB\nA"},
      {"let s = \"ab\"; s.pad(5, '*'); print(s); s.truncate(3); print(s); print(\"abc\".starts_with(\"ab\")); print(\"abc\".ends_with(\"bc\"));",
       "ab***\nab*\ntrue\ntrue"},
      {"print(parse_int(\"42\") + 1); print(parse_int(\"ff\", 16)); print(parse_float(\"2.5\")); print(\"ab\" * 3);",
       "43\n255\n2.5\nababab"},
  });
}

TEST(RhaiBook, Arrays) {
  expect_all({
      {"let a = [1, 2, 3]; a.push(4); a += 5; a += [6, 7]; print(a); print(a.len); print(a[-1]);",
       "[1, 2, 3, 4, 5, 6, 7]\n7\n7"},
      {"let a = [1, 2]; a[1] = 5; a[-1] += 1; print(a); print(a.get(5)); a.set(0, 9); print(a);", "[1, 6]\n\n[9, 6]"},
      {"let a = [1]; print(a[5]);", "error: ErrorArrayBounds"},
      {"let a = [3, 1, 2]; a.sort(); print(a); a.sort_desc(); print(a); a.sort(|x, y| x - y); print(a);",
       "[1, 2, 3]\n[3, 2, 1]\n[1, 2, 3]"},
      {"let a = [1, 2, 3, 4, 5]; print(a.extract(1, 2)); print(a.extract(1..3)); print(a.extract(3));",
       "[2, 3]\n[2, 3]\n[4, 5]"},
      {"let a = [1, 2, 3]; print(a.pop()); print(a.shift()); print(a); a.insert(0, 0); print(a); a.remove(0); print(a);",
       "3\n1\n[2]\n[0, 2]\n[2]"},
      {"let a = [1, 2, 3, 4]; a.splice(1, 2, [7, 8, 9]); print(a); a.splice(0..1, []); print(a);",
       "[1, 7, 8, 9, 4]\n[7, 8, 9, 4]"},
      {"let a = [1, 2, 3, 4, 5]; print(a.drain(|x| x % 2 == 0)); print(a); print(a.drain(0, 1)); print(a);",
       "[2, 4]\n[1, 3, 5]\n[1]\n[3, 5]"},
      {"let a = [1, 2, 3, 4]; print(a.retain(|x| x > 2)); print(a); let b = [1, 2, 3]; b.retain(1..3); print(b);",
       "[1, 2]\n[3, 4]\n[2, 3]"},
      {"let a = [1, 2, 3, 4]; a.chop(2); print(a); print(a.split(1)); print(a);", "[3, 4]\n[4]\n[3]"},
      {"let a = [1, 1, 2, 2, 3]; a.dedup(); print(a); let b = [1, 3, 2, 4]; b.dedup(|x, y| x % 2 == y % 2); print(b);",
       "[1, 2, 3]\n[1, 2]"},
      {"let a = []; a.pad(3, 0); print(a); a.truncate(1); print(a); a.clear(); print(a.is_empty);", "[0, 0, 0]\n[0]\ntrue"},
      {"print([1, 2] + [3]); print([1, 2] == [1, 2]); print(2 in [1, 2]); print([1, [2, \"x\"], #{a: 'c'}]);",
       "[1, 2, 3]\ntrue\ntrue\n[1, [2, \"x\"], #{\"a\": 'c'}]"},
      {"let a = [3, 1, 2]; a.reverse(); print(a); print(a.index_of(1)); print(a.index_of(|x| x > 2)); print(a.contains(5));",
       "[2, 1, 3]\n1\n2\nfalse"},
  });
}

TEST(RhaiBook, ArrayCallbacks) {
  expect_all({
      {"let a = [1, 2, 3]; print(a.map(|x| x * 2)); print(a.map(|x, i| x * i)); print(a.filter(|x| x > 1));",
       "[2, 4, 6]\n[0, 2, 6]\n[2, 3]"},
      {"let a = [1, 2, 3]; print(a.filter(|x, i| i > 0)); print(a.map(|| this + 1));", "[2, 3]\n[2, 3, 4]"},
      {"let a = [1, 2, 3]; print(a.reduce(|sum, x| sum + x, 0)); print(a.reduce_rev(|s, x| s + x, 10));", "6\n16"},
      {"let a = [1, 2, 3]; print(a.reduce(|s, x, i| s + x * i, 0)); print(a.reduce(|s, x| if s == () { x } else { s + x }));",
       "8\n6"},
      {"let a = [1, 2, 3]; print(a.some(|x| x > 2)); print(a.all(|x| x > 0)); print(a.find(|x| x > 1));", "true\ntrue\n2"},
      {"print([1, 2, 3].find_map(|x| if x > 1 { x * 10 } else { () })); print([1, 2].zip([3, 4], |a, b| a + b));",
       "20\n[4, 6]"},
      {"let a = [1, 2, 3]; a.for_each(|| this *= 2); print(a); let n = 0; a.for_each(|x, i| n += x * i); print(n);",
       "[2, 4, 6]\n16"},
      {"fn is_even(x) { x % 2 == 0 } fn cmp(a, b) { b - a } let a = [1, 3, 2, 4]; print(a.filter(is_even)); a.sort(cmp); print(a);",
       "[2, 4]\n[4, 3, 2, 1]"},
  });
}

TEST(RhaiBook, ObjectMaps) {
  expect_all({
      {"let m = #{a: 1, b: \"x\", \"c d\": 3.5}; print(m.a); print(m[\"c d\"]); print(m.len()); m.e = true; print(m.keys());",
       "1\n3.5\n3\n[\"a\", \"b\", \"c d\", \"e\"]"},
      {"let m = #{a: 1}; print(m.zzz); print(\"a\" in m); print(m.values()); print(m);", "\ntrue\n[1]\n#{\"a\": 1}"},
      {"let m = #{a: #{b: 1}}; m.a.b = 5; m.a.c = [1]; m.a.c[0] = 9; m.a.c.push(2); print(m);",
       "#{\"a\": #{\"b\": 5, \"c\": [9, 2]}}"},
      {"let m = #{a: 1}; m.mixin(#{b: 2}); print(m); print(m.remove(\"a\")); print(m + #{c: 3}); m.fill_with(#{b: 7, d: 4}); print(m);",
       "#{\"a\": 1, \"b\": 2}\n1\n#{\"b\": 2, \"c\": 3}\n#{\"b\": 2, \"d\": 4}"},
      {"let m = #{a: 1, b: 2, c: 3}; print(m.filter(|k, v| v > 1)); print(m.drain(|k, v| k == \"a\")); print(m);",
       "#{\"b\": 2, \"c\": 3}\n#{\"a\": 1}\n#{\"b\": 2, \"c\": 3}"},
      {"let m = #{a: 1, b: 2}; m.retain(|k, v| v > 1); print(m); m.set(\"z\", 0); print(m.get(\"z\")); m.clear(); print(m.is_empty()); print(m.is_empty);",
       "#{\"b\": 2}\n0\ntrue\n"},
      {"print(#{a: 1, b: [true, ()], c: \"q\\\"\"}.to_json());", "{\"a\":1,\"b\":[true,null],\"c\":\"q\\\"\"}"},
      {"let m = #{a: 1}; for x in m { print(x); }", "error: ErrorMismatchDataType"},
  });
}

TEST(RhaiBook, Blobs) {
  expect_all({
      {"let b = blob(3, 0x41); print(type_of(b)); print(b); print(b.len()); b[1] = 0xff; print(b[1]); print(b[-1]);",
       "blob\n[414141]\n3\n255\n65"},
      {"let b = \"abc\".to_blob(); b.push(0x64); b += 0x65; print(b.as_string()); print(b.pop()); print(b.to_array());",
       "abcde\n101\n[97, 98, 99, 100]"},
      {"let b = blob(10, 1); print(b); print(blob(2) + blob(1, 7)); print(7 in blob(1, 7)); let n = 0; for x in b { n += x; } print(n);",
       "[0101010101010101 0101]\n[000007]\ntrue\n10"},
      {"let b = blob(); b.append(\"hé\".to_blob()); print(b.len); b.truncate(1); print(b); print(b[5]);",
       "3\n[68]\nerror: ErrorArrayBounds"},
  });
}

TEST(RhaiBook, Ranges) {
  expect_all({
      {"for i in 0..3 { print(i); } for i in 1..=2 { print(i); }", "0\n1\n2\n1\n2"},
      {"for i in range(0, 10, 4) { print(i); } for i in range(6, 0, -3) { print(i); }", "0\n4\n8\n6\n3"},
      {"let r = 1..5; print(r.start); print(r.end); print(r.len()); print(r.contains(3)); print(r.is_inclusive);",
       "1\n5\n4\ntrue\nfalse"},
      {"print((1..1).is_empty); print(type_of(1..2)); print(type_of(1..=2)); print(2 in 1..3); print(5 in range(0, 10, 5));",
       "true\nrange\nrange=\ntrue\ntrue"},
      {"print(1..3); print(1..=3); print(\"abcdef\".sub_string(1..3));", "1..3\n1..=3\nbc"},
      {"range(0, 5, 0);", "error: ErrorRuntime"},
  });
}

TEST(RhaiBook, IfAndSwitch) {
  expect_all({
      {"let x = if 1 > 2 { \"a\" } else if 2 > 1 { \"b\" } else { \"c\" }; print(x); print(type_of(if false { 1 }));",
       "b\n()"},
      {"fn s(x) { switch x { 1 => \"one\", 2 | 3 => \"two-three\", 4..6 => \"range\", _ => \"other\" } } print(s(1)); print(s(3)); print(s(5)); print(s(9));",
       "one\ntwo-three\nrange\nother"},
      {"let x = 5; print(switch x { 5 if x < 3 => \"a\", 5 => \"b\", _ => \"c\" }); print(type_of(switch 7 { 1 => 1 }));",
       "b\n()"},
      {"print(switch \"a\" { \"a\" => 1, _ => 2 }); print(switch 1.5 { 1.5 => \"f\", _ => \"d\" });", "1\nf"},
  });
}

TEST(RhaiBook, LoopsAreExpressions) {
  expect_all({
      {"let x = loop { break 42; }; print(x);", "42"},
      {"let i = 0; let r = while true { i += 1; if i == 3 { break i * 10; } }; print(r);", "30"},
      {"let r = for x in [5, 6, 7] { if x == 6 { break x; } }; print(r); print(type_of(for x in [1] {}));", "6\n()"},
      {"let i = 0; let r = do { i += 1; if i > 5 { break \"done\"; } } while true; print(r);", "done"},
      {"let i = 0; do { i += 1; } until i >= 3; print(i); do { i -= 1; } while i > 0; print(i);", "3\n0"},
      {"let s = 0; for i in 0..10 { if i % 2 == 0 { continue; } if i > 7 { break; } s += i; } print(s);", "16"},
      {"for (x, i) in [\"a\", \"b\"] { print(`${i}:${x}`); } for c in \"ab\" { print(c); }", "0:a\n1:b\na\nb"},
      {"loop {}", "error: ErrorTooManyOperations"},
      {"continue;", "error: ErrorParsing"},
  });
}

TEST(RhaiBook, Functions) {
  expect_all({
      {"fn add(x, y) { x + y } fn sub(x, y,) { x - y } print(add(2, 3)); print(sub(2, 3,));", "5\n-1"},
      {"fn f(x) { if x > 0 { return \"pos\"; } \"non-pos\" } print(f(1)); print(f(-1));", "pos\nnon-pos"},
      {"fn f() { 0 } fn f(a) { 1 } fn f(a, b) { 2 } print(f()); print(f(1)); print(f(1, 2));", "0\n1\n2"},
      {"fn f() { 1 } fn f() { 2 }", "error: ErrorParsing"},
      {"fn foo(x) { x + 1 } print(is_def_fn(\"foo\", 1)); print(is_def_fn(\"foo\", 0)); print(is_def_fn(\"bar\", 1));",
       "true\nfalse\nfalse"},
      // Functions are pure: they see their parameters, `this` and the globals only.
      {"let x = 5; fn f() { x } print(f());", "error: ErrorVariableNotFound"},
      {"let x = 1; fn f() { is_def_var(\"x\") } print(f());", "false"},
      {"const G = 7; fn f() { global::G } print(f());", "7"},
      {"fn outer() { fn inner() { 1 } inner() }", "error: ErrorParsing"},
      {"fn r(n) { r(n + 1) } r(0);", "error: ErrorStackOverflow"},
      {"fn fact(n) { if n <= 1 { 1 } else { n * fact(n - 1) } } print(fact(15));", "1307674368000"},
  });
}

TEST(RhaiBook, MethodsAndThis) {
  expect_all({
      {"fn change() { this = 42; } let x = 500; x.change(); print(x);", "42"},
      {"fn change() { this = 42; } change();", "error: ErrorVariableNotFound"},
      {"fn inc(n) { this += n; } let x = 1; x.inc(5); print(x); fn get_a() { this.a } let m = #{a: 7}; print(m.get_a());",
       "6\n7"},
      {"fn add_key() { this.z = 1; } let m = #{}; m.add_key(); print(m); fn total() { let s = 0; for x in this { s += x; } s } print([1, 2, 3].total());",
       "#{\"z\": 1}\n6"},
      // Methods restricted to the type of `this`.
      {"fn int.calc(x) { this * x } fn string.calc(x) { `${this}${x}` } print(2.calc(21)); print(\"a\".calc(1));",
       "42\na1"},
      {"fn int.calc(x) { this * x } fn calc(x) { \"any\" } print(2.calc(3)); print(2.0.calc(3)); print(calc(3));",
       "6\nany\nany"},
      {"fn int.calc(x) { this * x } 2.0.calc(3);", "error: ErrorFunctionNotFound"},
      {"fn int.calc(x) { this * x } calc(3);", "error: ErrorFunctionNotFound"},
      // The Elvis operator: nothing happens when the object is ().
      {"let m = (); print(m?.a); print(m?.len()); print(m?[0]); let n = #{a: [1, 2]}; print(n?.a?[1]); print(() ?? 5);",
       "\n\n\n2\n5"},
      {"let m = (); m?.a = 1;", "error: ErrorParsing"},
  });
}

TEST(RhaiBook, FunctionPointers) {
  expect_all({
      {"fn add(a, b) { a + b } let f = Fn(\"add\"); print(f.call(1, 2)); print(call(f, 3, 4)); print(f.name); print(type_of(f));",
       "3\n7\nadd\nFn"},
      {"fn double(x) { x * 2 } let f = double; print(f.call(4)); print(f(5)); print([1, 2].map(double));", "8\n10\n[2, 4]"},
      {"fn add(a, b) { a + b } let g = Fn(\"add\").curry(10); print(g.call(5)); print(g); print(g.is_anonymous);",
       "15\nFn(add, 10)\nfalse"},
      {"let f = |x| x * 2; print(f.is_anonymous); print(type_of(f));", "true\nFn"},
      {"fn bump(n) { this += n; } let x = 40; x.call(Fn(\"bump\"), 2); print(x); let f = |n| this * n; print(3.call(f, 2));",
       "42\n6"},
      {"let f = Fn(\"nope\"); f.call();", "error: ErrorFunctionNotFound"},
      {"fn foo() {} print(Fn(\"foo\")); debug(Fn(\"foo\"));", "Fn(foo)\nFn(foo)"},
  });
}

TEST(RhaiBook, ClosuresShareWhatTheyCapture) {
  expect_all({
      {"let x = 1; let f = |y| x + y; print(f.call(2)); x = 40; print(f.call(2));", "3\n42"},
      {"let count = 0; let inc = || count += 1; inc.call(); inc.call(); print(count);", "2"},
      {"let count = 0; let inc = || { count += 1; }; inc.call(); inc.call(); print(count);", "2"},
      // A closure keeps its variables alive after their scope ends.
      {"fn make() { let n = 0; || { n += 1; n } } let c = make(); c.call(); print(c.call());", "2"},
      {"fn counter(start) { || { start += 1; start } } let c = counter(10); c.call(); print(c.call());", "12"},
      // Two closures made together share one variable.
      {"let n = 0; let inc = || n += 1; let get = || n; inc.call(); inc.call(); print(get.call());", "2"},
      // Each pass of a loop has its own loop variable and `let` variables.
      {"let fs = []; for i in 0..3 { fs.push(|| i); } print(fs.map(|f| f.call()));", "[0, 1, 2]"},
      {"let fs = []; let i = 0; while i < 3 { let j = i; fs.push(|| j); i += 1; } print(fs.map(|f| f.call()));",
       "[0, 1, 2]"},
      {"let k = 3; print([1, 2].map(|x| x * k)); let outer = 2; let f = |x| { let g = |y| x * y + outer; g.call(3) }; print(f.call(5));",
       "[3, 6]\n17"},
      {"let x = 1; let f = || x; let y = x; x = 5; print(y); print(f.call());", "1\n5"},
      {"let a = [1]; let f = || a.push(2); f.call(); print(a);", "[1, 2]"},
  });
}

TEST(RhaiBook, Exceptions) {
  expect_all({
      {"try { throw 42; } catch (e) { print(e); } try { throw \"x\"; } catch { print(\"caught\"); }", "42\ncaught"},
      {"try { try { throw 1; } catch { throw; } } catch (e) { print(`got ${e}`); print(type_of(e)); }", "got 1\ni64"},
      {"try { try { throw #{code: 7}; } catch (e) { print(\"inner\"); throw; } } catch (e) { print(e.code); }",
       "inner\n7"},
      {"try { throw; } catch (e) { print(type_of(e)); }", "()"},
      {"fn f() { throw #{code: 7}; } try { f(); } catch (e) { print(e.code); }", "7"},
      {"throw \"boom\";", "error: ErrorRuntime"},
      {"try { 1 / 0; } catch { print(\"Ouch!\"); throw; }", "Ouch!\nerror: ErrorArithmetic"},
      {"try { loop {} } catch { print(\"never\"); }", "error: ErrorTooManyOperations"},
      {"fn boom() { throw \"no\"; } print(false && boom()); print(true || boom());", "false\ntrue"},
  });
}

TEST(RhaiBook, ValuesPrintAndCompare) {
  expect_all({
      {"print(type_of(1)); print(type_of(1.0)); print(type_of(\"\")); print(type_of(true)); print(type_of([])); print(type_of(#{})); print(type_of(())); print(type_of('c'));",
       "i64\nf64\nstring\nbool\narray\nmap\n()\nchar"},
      {"print(()); debug(()); debug(\"s\"); debug(1.0); debug([1, \"a\"]); debug(#{a: \"b\"});",
       "\n()\n\"s\"\n1.0\n[1, \"a\"]\n#{\"a\": \"b\"}"},
      {"print(\"x\".to_debug()); print(to_string(5)); print(() == ()); print(1 == \"1\"); print(#{a: 1} == #{a: 1});",
       "\"x\"\n5\ntrue\nfalse\ntrue"},
      {"// line\n/* block /* nested */ still */ print(1); /// doc\n", "1"},
      {"let x = { let y = 2; y * 3 }; print(x); print(1); return; print(2);", "6\n1"},
  });
}

}  // namespace book_test_cases

// Scripts that try the engine's limits (time, memory, depth, the edges of
// integers and positions) under the game's limits: each must end as listed,
// a value ("ok") or the error that bounds it, and leave the engine usable.
// How fast they end is the benchmarks' business, not this test's.

#include <gtest/gtest.h>

#include <string>

#include "core/rhai/engine.h"

namespace limits_test_cases {

using namespace velmoran::rhai;

struct Case {
  const char* name;
  const char* script;
  const char* outcome;  // "ok" or the error kind's name
};

const Case kCases[] = {
      {"abs_min", R"(print((-9223372036854775807 - 1).abs());)", "ErrorArithmetic"},
      {"arr_contains_huge", R"(let a = []; a.pad(99999, 1); for i in 0..10000 { a.contains(2); } print(1);)", "ErrorTooManyOperations"},
      {"arr_copy_loop", R"(let a = []; a.pad(99999, 1); for i in 0..10000 { let b = a; b.push(1); } print(1);)", "ErrorTooManyOperations"},
      {"arr_double", R"(let a = [1]; for i in 0..40 { a += a; } print(a.len());)", "ErrorTooManyOperations"},
      {"arr_pad_huge", R"(let a = []; a.pad(1000000000, 0); print(a.len());)", "ErrorDataTooLarge"},
      {"arr_pad_neg", R"(let a = []; a.pad(-5, 0); print(a.len());)", "ok"},
      {"big_elements_curry", R"(let a = []; a.pad(99990, 1); let f = Fn("x"); loop { let g = f.curry(a); })", "ErrorTooManyOperations"},
      {"call_fnptr_with_this", R"(fn add(n) { this += n; } let x = 1; let f = Fn("add"); x.call(f, 5); print(x);)", "ok"},
      {"chars_neg", R"(print(to_char(0)); print(to_char(1114111));)", "ok"},
      {"closure_self", R"(let f = 0; f = || f.call(); f.call();)", "ErrorStackOverflow"},
      {"closure_self2", R"(let f = Fn("g"); fn g() { let h = Fn("g"); h.call() } f.call();)", "ErrorStackOverflow"},
      {"contains_huge", R"(let s = "x"; for i in 0..19 { s += s; } for i in 0..10000 { s.contains("y"); } print(1);)", "ErrorTooManyOperations"},
      {"contains_quadratic", R"(let s = "a"; for i in 0..19 { s += s; } let p = "a"; for i in 0..17 { p += p; } p += "b"; print(s.contains(p));)", "ErrorTooManyOperations"},
      {"copy_fn_arg", R"(fn f(x) { x.push(1); } let a = []; a.pad(99990, "abcdefghij"); loop { f(a); })", "ErrorTooManyOperations"},
      {"copy_maps", R"(let m = #{}; for i in 0..30 { m[`k${i}`] = "abcdefghijklmnopqrstuvwxyz0123456789"; } let a = []; a.pad(3000, m); loop { let b = a; b.push(1); })", "ErrorDataTooLarge"},
      {"copy_nested", R"(let i = []; i.pad(60, [1]); let a = []; a.pad(1600, i); loop { let b = a; b.push(1); })", "ErrorDataTooLarge"},
      {"copy_strs", R"(let a = []; a.pad(99990, "abcdefghij"); loop { let b = a; b.push(1); })", "ErrorTooManyOperations"},
      {"curry_grow", R"(let f = Fn("x"); for i in 0..200000 { f = f.curry(i); } print(1);)", "ErrorTooManyOperations"},
      {"curry_self", R"(let f = Fn("x"); for i in 0..30 { f = f.curry(f); } print(1);)", "ErrorDataTooLarge"},
      {"dedup_big", R"(let a = []; a.pad(99999, "abc"); for i in 0..1000 { let b = a; b.dedup(); } print(1);)", "ErrorTooManyOperations"},
      {"deep_eq_nested", R"(let a = [1]; for i in 0..30 { a = [a, a]; } let b = a; print(a == b);)", "ErrorDataTooLarge"},
      {"deep_mutual", R"(fn a(n) { b(n) } fn b(n) { a(n) } a(0);)", "ErrorStackOverflow"},
      {"deep_print_nested", R"(let a = [1]; for i in 0..60 { a = [a, a]; } print(a);)", "ErrorDataTooLarge"},
      {"deep_recursion", R"(fn r(n) { r(n + 1) } r(0);)", "ErrorStackOverflow"},
      {"depth_14", R"(fn r(n) { if n == 0 { 0 } else { 1 + r(n - 1) } } print(r(14));)", "ok"},
      {"depth_15", R"(fn r(n) { if n == 0 { 0 } else { 1 + r(n - 1) } } print(r(15));)", "ok"},
      {"depth_16", R"(fn r(n) { if n == 0 { 0 } else { 1 + r(n - 1) } } print(r(16));)", "ErrorStackOverflow"},
      {"depth_17", R"(fn r(n) { if n == 0 { 0 } else { 1 + r(n - 1) } } print(r(17));)", "ErrorStackOverflow"},
      {"ends_quadratic", R"(let s = "a"; for i in 0..19 { s += s; } let p = "a"; for i in 0..17 { p += p; } p += "b"; print(s.starts_with(p));)", "ErrorTooManyOperations"},
      {"eq_strs", R"(let a = []; a.pad(99990, "abcdefghij"); let b = a; b.push(1); b.pop(); loop { a == b; })", "ErrorTooManyOperations"},
      {"extract_huge", R"(print([1,2,3].extract(9223372036854775807, 9223372036854775807)); print([1,2,3].extract(-9223372036854775807 - 1, 5));)", "ok"},
      {"extract_neg", R"(print([1,2,3].extract(-2)); print([1,2,3].extract(1, -1)); print([1,2,3].extract(-100, 2));)", "ok"},
      {"find_quadratic", R"(let s = "a"; for i in 0..19 { s += s; } let p = "a"; for i in 0..17 { p += p; } p += "b"; print(s.len()); print(p.len()); print(s.index_of(p));)", "ErrorTooManyOperations"},
      {"float_mod", R"(print(5.5 % 0.0); print(-0.0 % 1.0);)", "ok"},
      {"float_to_int_big", R"(print(1e300.to_int());)", "ErrorArithmetic"},
      {"float_to_int_nan", R"(print((0.0/0.0).to_int());)", "ErrorArithmetic"},
      {"fnptr_arg_copy", R"(fn f(a) { a.len() } let a = []; a.pad(99999, 1); for i in 0..3000 { f(a); } print(1);)", "ErrorTooManyOperations"},
      {"for_idx_big", R"(for (x, i) in 9223372036854775806..=9223372036854775807 { print(`${x} ${i}`); })", "ok"},
      {"hypot_log", R"(print(hypot(3.0, 4.0)); print(log(-1.0)); print(log(0.0));)", "ok"},
      {"in_quadratic", R"(let s = "a"; for i in 0..19 { s += s; } let p = "a"; for i in 0..17 { p += p; } p += "b"; print(p in s);)", "ErrorTooManyOperations"},
      {"index_assign_oob", R"(let a = [1]; a[5] = 2;)", "ErrorArrayBounds"},
      {"index_min", R"(let a = [1,2]; print(a[-9223372036854775807 - 1]);)", "ErrorArrayBounds"},
      {"index_of_huge", R"(let s = "x"; for i in 0..19 { s += s; } for i in 0..10000 { s.index_of("xxxxxxxxxxxxxxxxxxxxy"); } print(1);)", "ErrorTooManyOperations"},
      {"insert_huge", R"(let a = [1]; a.insert(9223372036854775807, 2); a.insert(-9223372036854775807 - 1, 0); print(a);)", "ok"},
      {"int_float_overflow_cmp", R"(print(9223372036854775807 == 9223372036854775807.0); print(9223372036854775807 < 9.3e18);)", "ok"},
      {"int_pow_neg", R"(print(2 ** -1);)", "ErrorArithmetic"},
      {"keys_big", R"(let m = #{}; for i in 0..5000 { m[`${i}`] = i; } let k = m.keys(); print(k.len());)", "ErrorTooManyOperations"},
      {"loop_empty", R"(loop {})", "ErrorTooManyOperations"},
      {"map_copy_loop", R"(let m = #{}; for i in 0..2000 { m[`${i}`] = i; } for i in 0..10000 { let n = m; n.x = 1; } print(1);)", "ErrorTooManyOperations"},
      {"map_fn_recursive", R"(fn g(x) { [1,2,3].map(g) } print(g(1));)", "ErrorStackOverflow"},
      {"map_grow", R"(let m = #{}; for i in 0..200000 { m[`k${i}`] = i; } print(m.len());)", "ErrorTooManyOperations"},
      {"map_self_insert", R"(let m = #{}; for i in 0..30 { m.a = m; m.b = m; } print(1);)", "ErrorDataTooLarge"},
      {"map_this_call", R"(fn get() { this.v } let m = #{v: 3}; let f = Fn("get"); print(m.call(f));)", "ok"},
      {"map_values_loop", R"(let m = #{}; for i in 0..3000 { m[`k${i}`] = "abcdefghijklmnopqrstuvwxyz0123456789"; } loop { m.values(); m.keys(); })", "ErrorTooManyOperations"},
      {"min_mod", R"(print((-9223372036854775807 - 1) % -1);)", "ok"},
      {"neg_min_literal", R"(print(-9223372036854775808);)", "ErrorParsing"},
      {"nest_arr", R"(let a = []; for i in 0..100000 { a = [a]; } print(1);)", "ErrorDataTooLarge"},
      {"nest_map", R"(let m = #{}; for i in 0..100000 { m = #{x: m}; } print(1);)", "ErrorDataTooLarge"},
      {"nested_copy", R"(let a = []; a.pad(1000, 1); let b = []; b.pad(99, a); for i in 0..10000 { let c = b; c[0][0] = 2; } print(1);)", "ErrorTooManyOperations"},
      {"pad_char_big", R"(let s = "ab"; s.pad(5, "xyz"); print(s);)", "ok"},
      {"pad_str_neg", R"(let s = "ab"; s.pad(-9223372036854775807 - 1, "x"); print(s);)", "ok"},
      {"parse_int_big", R"(print(parse_int("99999999999999999999999"));)", "ErrorRuntime"},
      {"parse_int_edge", R"(print(parse_int("-9223372036854775808")); print(parse_int("9223372036854775807")); print(parse_int(" 1"));)", "ok"},
      {"pow_overflow_neg", R"(print((-2) ** 63); print((-2) ** 64);)", "ErrorArithmetic"},
      {"rand_range_bad", R"(print(rand(5..1)); print(rand(0..0));)", "ErrorRuntime"},
      {"rand_range_full", R"(print(type_of(rand((-9223372036854775807 - 1)..=9223372036854775807)));)", "ok"},
      {"range_contains_ext", R"(print(9223372036854775807 in 0..=9223372036854775807); let r = (-9223372036854775807 - 1)..9223372036854775807; print(type_of(r));)", "ok"},
      {"range_excl_min", R"(let n = 0; for i in (-9223372036854775807 - 1)..(-9223372036854775807 + 1) { n += 1; } print(`n=${n}`);)", "ok"},
      {"range_huge", R"(for i in 0..9223372036854775807 { })", "ErrorTooManyOperations"},
      {"range_incl_max", R"(let n = 0; for i in 9223372036854775805..=9223372036854775807 { n += 1; print(i); } print(`n=${n}`);)", "ok"},
      {"range_rev", R"(for i in 10..0 { print(i); } print("done");)", "ok"},
      {"range_step0", R"(for i in range(0, 10, 0) { } print("done");)", "ErrorRuntime"},
      {"reduce_recursive", R"(fn h(a, x) { [1,2].reduce(h, 0) } print([1,2].reduce(h, 0));)", "ErrorStackOverflow"},
      {"replace_huge_loop", R"(let s = "x"; for i in 0..19 { s += s; } for i in 0..10000 { let t = s; t.replace("y", "z"); } print(1);)", "ErrorTooManyOperations"},
      {"replace_quadratic", R"(let s = "a"; for i in 0..19 { s += s; } let p = "a"; for i in 0..17 { p += p; } p += "b"; s.replace(p, "x"); print(s.len());)", "ErrorTooManyOperations"},
      {"retain_throw", R"(let a = [1,2,3]; a.retain(|x| throw "no"); print(a);)", "ErrorRuntime"},
      {"sample_big", R"(print([1,2,3].sample(-1)); print([1,2,3].sample(100).len());)", "ok"},
      {"shift_big", R"(print(1 << 64); print(1 << -1);)", "ErrorArithmetic"},
      {"shift_big2", R"(print(1 >> 200);)", "ErrorArithmetic"},
      {"shuffle_big", R"(let a = []; a.pad(99999, 1); for i in 0..1000 { a.shuffle(); } print(1);)", "ErrorTooManyOperations"},
      {"sign_min", R"(print((-9223372036854775807 - 1).sign());)", "ok"},
      {"sort_big", R"(let a = []; for i in 0..99999 { a.push(99999 - i); } a.sort(); print(a[0]);)", "ErrorTooManyOperations"},
      {"sort_big_cmp", R"(let a = []; for i in 0..3000 { a.push(3000 - i); } a.sort(|x, y| x - y); print(a[0]);)", "ErrorTooManyOperations"},
      {"sort_big_float", R"(let a = [3,2,1,5,4,7,6,9,8,10,11,12,13,14,15,16,17,18,19,20]; a.sort(|x, y| 0.5); print(a);)", "ErrorMismatchDataType"},
      {"sort_bool", R"(let a = [3,2,1,5,4,7,6,9,8,10,11,12,13,14,15,16,17,18,19,20]; a.sort(|x, y| true); print(a);)", "ErrorMismatchDataType"},
      {"sort_cmp_overflow", R"(let a = [9223372036854775807, -9223372036854775807 - 1, 0, 5]; a.sort(|x, y| x - y); print(a);)", "ErrorArithmetic"},
      {"sort_inconsistent", R"(let a = []; for i in 0..2000 { a.push(i % 37); } a.sort(|x, y| if rand_bool() { 1 } else { -1 }); print(a.len());)", "ErrorTooManyOperations"},
      {"sort_nonint", R"(let a = [3,2,1,5,4,7,6,9,8,10,11,12,13,14,15,16,17,18,19,20]; a.sort(|x, y| "a"); print(a);)", "ErrorMismatchDataType"},
      {"sort_recursive", R"(fn c(a, b) { let z = [3,1,2]; z.sort(c); 0 } let q = [3,1,2]; q.sort(c); print(q);)", "ErrorStackOverflow"},
      {"sort_strs", R"(let a = []; for i in 0..3000 { a.push(`${3000-i}abcdefgh`); } loop { let b = a; b.sort(); })", "ErrorTooManyOperations"},
      {"sort_throw", R"(let a = []; for i in 0..1000 { a.push(i % 37); } a.sort(|x, y| { throw "boom"; }); print(a.len());)", "ErrorRuntime"},
      {"splice_like", R"(let a = [1,2,3]; a.insert(-1, 9); print(a); a.insert(-100, 0); print(a); a.remove(-1); print(a); print(a.remove(100));)", "ok"},
      {"split_big", R"(let s = ","; for i in 0..20 { s += s; } let c = s.split(","); print(c.len());)", "ErrorTooManyOperations"},
      {"split_quadratic", R"(let s = "a"; for i in 0..19 { s += s; } let p = "a"; for i in 0..17 { p += p; } p += "b"; print(s.split(p).len());)", "ErrorTooManyOperations"},
      {"str_chars_big", R"(let s = "x"; for i in 0..20 { s += s; } let c = s.chars(); print(c.len());)", "ErrorTooManyOperations"},
      {"str_copy_loop", R"(let s = "x"; for i in 0..19 { s += s; } for i in 0..10000 { let t = s; t += "y"; } print(1);)", "ErrorTooManyOperations"},
      {"str_index_min", R"(let s = "ab"; print(s[-9223372036854775807 - 1]);)", "ErrorStringBounds"},
      {"str_interp_huge", R"(let s = "x"; for i in 0..19 { s = `${s}${s}`; } print(s.len()); let t = `${s}${s}${s}`; print(t.len());)", "ErrorDataTooLarge"},
      {"str_iter_unicode", R"(for c in "héllo😀" { print(c); })", "ok"},
      {"str_pad_huge", R"(let s = ""; s.pad(100000000000, (" ")); print(s.len());)", "ErrorDataTooLarge"},
      {"str_repeat", R"(let s = "x"; for i in 0..40 { s += s; } print(s.len());)", "ErrorTooManyOperations"},
      {"str_replace_blowup", R"(let s = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"; for i in 0..6 { s.replace("a", s); } print(s.len());)", "ErrorDataTooLarge"},
      {"string_cmp_huge", R"(let s = "x"; for i in 0..19 { s += s; } let t = s; for i in 0..10000 { if s == t {} } print(1);)", "ErrorTooManyOperations"},
      {"sub_string_huge", R"(print("abc".sub_string(9223372036854775807, 9223372036854775807)); print("abc".sub_string(-9223372036854775807 - 1, 5));)", "ok"},
      {"sub_string_neg_len", R"(print("hello".sub_string(1, -2)); print("hello".sub_string(-100, 2));)", "ok"},
      {"to_char_bad", R"(print(to_char(-1)); print(to_char(1114112)); print(to_char(55296));)", "ErrorRuntime"},
      {"to_int_edge", R"(print(9.2233720368547758e18.to_int());)", "ErrorArithmetic"},
      {"to_int_edge2", R"(print((-9.2233720368547758e18).to_int());)", "ok"},
      {"truncate_huge", R"(let a = [1,2,3]; a.truncate(9223372036854775807); print(a); let s = "abc"; s.truncate(-9223372036854775807 - 1); print(s);)", "ok"},
      {"truncate_neg", R"(let a = [1,2]; a.truncate(-1); print(a); let s = "ab"; s.truncate(-1); print(s);)", "ok"},
      {"while_true", R"(while true {})", "ErrorTooManyOperations"},

};

TEST(RhaiLimits, AbusiveScriptsEndWithTheErrorThatBoundsThem) {
  Engine engine;
  engine.set_limits(Limits{.max_call_depth = 16, .max_expr_depth = 64, .max_function_expr_depth = 32,
                           .max_operations = 10'000, .max_text_bytes = 1 << 20, .max_elements = 100'000,
                           .max_nesting = 64});
  std::size_t printed = 0;
  engine.on_print([&](std::string_view s) { printed += s.size(); });
  for (const Case& c : kCases) {
    auto script = engine.compile(c.script);
    std::string outcome;
    if (!script.ok()) {
      outcome = error_kind_name(script.error.kind);
    } else {
      Scope scope;
      auto r = engine.run(*script.value, scope);
      outcome = r.ok() ? "ok" : std::string(error_kind_name(r.error.kind));
    }
    EXPECT_EQ(outcome, c.outcome) << c.name << ": " << c.script;
  }
  // The engine is whole afterwards.
  auto after = engine.compile("let a = [1, 2, 3]; a.map(|x| x * 2).len()");
  ASSERT_TRUE(after.ok());
  Scope scope;
  auto r = engine.run(*after.value, scope);
  ASSERT_TRUE(r.ok()) << r.error.text();
  EXPECT_EQ(engine.to_debug(*r.value), "3");
}

}  // namespace limits_test_cases

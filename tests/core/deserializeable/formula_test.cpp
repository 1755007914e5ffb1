/*
 * Each test feeds formula texts to compile_formula and, where they compile, runs the result
 * through Formula::evaluate. The checks cover operator order, built-in functions, IEEE edge
 * values, size limits and the lookup of names. Names are not resolved when the text is compiled:
 * evaluate asks a callable for each one, passing the name and its computed arguments, and an empty
 * optional makes the evaluation fail. Texts that must succeed go through eval, while tests of
 * failures or of repeated evaluation call compile_formula themselves.
 */
#include "core/deserializeable/formula.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <string>

namespace velmoran {
namespace formula_cases {

// A namespace of plain variables; a variable called with arguments ignores them.
struct Variables {
  // The transparent std::less<> lets find take a string_view without building a std::string for
  // every lookup.
  std::map<std::string, double, std::less<>> values;
  std::optional<double> operator()(std::string_view name, std::span<const double>) const {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

// A failure is recorded with EXPECT rather than ASSERT, because ASSERT needs a void function, and
// NaN is returned. NaN fails the value comparisons in the callers, and where a caller expects NaN
// the recorded failure still fails the test.
double eval(std::string_view text, const Variables& names) {
  const Expected<Formula> formula = compile_formula(text);
  EXPECT_TRUE(formula.has_value()) << text << ": " << (formula ? "" : formula.error());
  if (!formula) return std::numeric_limits<double>::quiet_NaN();
  const Expected<double> value = formula->evaluate(names);
  EXPECT_TRUE(value.has_value()) << text << ": " << (value ? "" : value.error());
  return value ? *value : std::numeric_limits<double>::quiet_NaN();
}

TEST(Formula, EvaluatesTheLanguage) {
  // The variable pi is deliberately 3, so that a bare pi and the call pi() give different results
  // in the table below.
  const Variables names{{{"level", 2}, {"a", 2}, {"b", 1}, {"c", 2}, {"target", 10}, {"pi", 3}}};
  struct Case {
    const char* text;
    double expected;
  };
  // The rows fix how operators group. Power binds tighter than a leading minus and groups from the
  // right: 2^3^2 is 2^9 = 512 and -2^2 is -(4). Subtraction and division group from the left:
  // 10-4-3 is 6-3. A remainder takes the sign of its left side, so -7 % 4 is -3. With two
  // arguments log takes the base first, and round(5, 12) gives 10, the multiple of 5 nearest to
  // 12.
  const Case cases[] = {
      {"0", 0},
      {"100 + level * 130", 360},
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"10-4-3", 3},
      {"12/4/3", 1},
      {"7 % 4", 3},
      {"-7 % 4", -3},
      {"2^3^2", 512},
      {"-2^2", -4},
      {"2^-1", 0.5},
      {"a ^ -b ^ c", 0.5},  // 2 ^ (-(1 ^ 2))
      {"2 * (3 + 4) ^ 2", 98},
      {"--3", 3},
      {"+3", 3},
      {"3 - -2", 5},
      {"1e3 + .5 + 2.5E-1", 1000.75},
      {"  level\t*\n2  ", 4},
      {"int(-2.7) + int(2.7)", 0},
      {"ceil(1.2)", 2},
      {"floor(-1.2)", -2},
      {"abs(-3)", 3},
      {"sign(-3)", -1},
      {"sign(0)", 0},
      {"sign(7)", 1},
      {"log(100)", 2},
      {"log(2, 8)", 3},
      {"round(2.5)", 3},
      {"round(-2.5)", -3},
      {"round(2.4)", 2},
      {"round(5, 12)", 10},
      {"min(3, 1, 2)", 1},
      {"max(3)", 3},
      {"max(1, level, target)", 10},
      {"e()", std::numbers::e},
      {"pi()", std::numbers::pi},
      {"pi", 3},  // a bare name is the caller's, not the built-in
      {"sin(0) + cos(0) + tan(0)", 1},
      {"asin(1)", std::numbers::pi / 2},
      {"acos(1) + atan(0)", 0},
      {"sinh(0) + cosh(0) + tanh(0)", 1},
      {"asinh(0) + acosh(1) + atanh(0)", 0},
      {"level(5, 6) + 1", 3},  // a variable called as a function
      {"target + 5", 15},
  };
  // The tolerance absorbs rounding in the last digits of results such as 1000.75 or pi / 2.
  for (const Case& c : cases) EXPECT_NEAR(eval(c.text, names), c.expected, 1e-12) << c.text;
}

TEST(Formula, NumericLimitsGiveIeeeValues) {
  // Formulas without names still go through eval, so an empty namespace is passed. NaN results are
  // checked with isnan because NaN compares unequal even to itself.
  const Variables none;
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(eval("1/0", none), inf);
  EXPECT_EQ(eval("-1/0", none), -inf);
  EXPECT_TRUE(std::isnan(eval("0/0", none)));
  EXPECT_TRUE(std::isnan(eval("5 % 0", none)));
  EXPECT_EQ(eval("1e308 * 10", none), inf);
  // A literal outside the range of double is not a compile error: too large becomes infinity, too
  // small becomes zero.
  EXPECT_EQ(eval("1e999", none), inf);
  EXPECT_EQ(eval("1e-999", none), 0.0);
  EXPECT_TRUE(std::isnan(eval("acos(2)", none)));
  EXPECT_TRUE(std::isnan(eval("log(-1)", none)));
  EXPECT_EQ(eval("max(0/0, 1)", none), 1.0);  // NaN arguments ignored
  EXPECT_TRUE(std::isnan(eval("sign(0/0)", none)));
  // The value is far beyond any integer type, so int has to cut off the fraction in floating
  // point; a detour through an integer would lose it.
  EXPECT_EQ(eval("int(1e300)", none), 1e300);
}

// In C++ the plain cast of NaN or an out-of-range double to an integer is undefined, so these
// inputs need a defined answer before any cast. Values in range lose their fraction towards zero:
// 2.9 gives 2 and -2.9 gives -2.
TEST(Formula, ResultToI32SaturatesAndMapsNanToZero) {
  struct Case {
    double value;
    std::int32_t expected;
  };
  const Case cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {1e10, std::numeric_limits<std::int32_t>::max()},
      {-1e10, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::max()},
      {-std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::min()},
      {2147483647.5, std::numeric_limits<std::int32_t>::max()},
      {2.9, 2},
      {-2.9, -2},
      {360, 360},
  };
  for (const Case& c : cases) EXPECT_EQ(formula_result_to_i32(c.value), c.expected) << c.value;
}

TEST(Formula, MalformedTextDoesNotCompile) {
  // Besides broken syntax, the list holds built-ins with a wrong number of arguments, such as
  // sin(1, 2), e(1) and min(). Those are refused at compile time, while a call to a name that is
  // not built in compiles and is left to the namespace.
  const char* cases[] = {
      "",       "   ",       "1 +",      "(1",       "1)",         "1 2",      "foo(",      "foo(1,",
      "foo(,)", "sin(1, 2)", "e(1)",     "min()",    "round(1,2,3)", "1..2",   ".",         "#",
      "1 + * 2", "2 ^",      "level 2",  "()",       "1e",         "a.b",      "3 = 3",     "ä",
  };
  for (const char* text : cases) EXPECT_FALSE(compile_formula(text).has_value()) << '"' << text << '"';
}

// Repeats open depth times and closes each with one parenthesis, so open must leave exactly one
// parenthesis unclosed. For example, depth 2 with "abs(" around "1" gives "abs(abs(1))".
std::string nested(std::size_t depth, std::string_view open, std::string_view inner) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  text.append(depth, ')');
  return text;
}

TEST(Formula, Limits) {
  // Text length: exactly 4096 bytes compiles, one more does not.
  std::string longest(kFormulaMaxBytes - 1, ' ');
  // The digit comes last, behind 4095 spaces, so the result 7 shows that the text was read to its
  // final byte.
  longest += '7';
  const Expected<Formula> at_limit = compile_formula(longest);
  ASSERT_TRUE(at_limit.has_value()) << at_limit.error();
  EXPECT_EQ(*at_limit->evaluate(), 7);
  const Expected<Formula> too_long = compile_formula(longest + " ");
  ASSERT_FALSE(too_long.has_value());
  // The message has to state the actual length, 4096 + 1.
  EXPECT_NE(too_long.error().find("4097"), std::string::npos) << too_long.error();

  // Nesting: 32 levels of parentheses or calls compile, 33 do not.
  for (std::string_view open : {"(", "abs(", "level("}) {
    // The third opener, level, is no built-in, so the limit is seen to hold for calls to
    // caller-supplied names too.
    EXPECT_TRUE(compile_formula(nested(kFormulaMaxDepth, open, "1")).has_value()) << open;
    EXPECT_FALSE(compile_formula(nested(kFormulaMaxDepth + 1, open, "1")).has_value()) << open;
  }
  // Depth is nesting, not the number of groups: two 20-deep nests side by side compile.
  EXPECT_TRUE(compile_formula(nested(20, "(", "1") + "+" + nested(20, "(", "1")).has_value());

  // Values: 64 compile, 65 do not.
  std::string sum = "1";
  // The text already holds one value, so counting from 1 adds 63 more and the sum is 64.
  for (std::size_t i = 1; i < kFormulaMaxValues; ++i) sum += "+1";
  const Expected<Formula> sum64 = compile_formula(sum);
  ASSERT_TRUE(sum64.has_value()) << sum64.error();
  EXPECT_EQ(*sum64->evaluate(), 64);
  EXPECT_FALSE(compile_formula(sum + "+1").has_value());
  std::string args = "max(1";
  // Counting starts at 2 because the call itself and its first argument each take one of the 64
  // values; the loop adds the other 62.
  for (std::size_t i = 2; i < kFormulaMaxValues; ++i) args += ",1";
  EXPECT_TRUE(compile_formula(args + ")").has_value());       // the call and 63 arguments
  EXPECT_FALSE(compile_formula(args + ",1)").has_value());

  // Names: 64 characters compile, 65 do not.
  EXPECT_TRUE(compile_formula(std::string(kFormulaMaxNameLength, 'x')).has_value());
  EXPECT_FALSE(compile_formula(std::string(kFormulaMaxNameLength + 1, 'x')).has_value());
}

TEST(Formula, NamesAreAnsweredAtEvaluation) {
  const Expected<Formula> formula = compile_formula("target * clamp01(level / 10) + missing");
  ASSERT_TRUE(formula.has_value()) << formula.error();
  EXPECT_EQ(formula->source(), "target * clamp01(level / 10) + missing");

  // Counts every question put to the namespace, calls as well as plain names.
  int calls = 0;
  double missing = 1;
  auto names = [&](std::string_view name, std::span<const double> args) -> std::optional<double> {
    ++calls;
    if (name == "target") return 100.0;
    if (name == "level") return 25.0;
    if (name == "missing") return missing;
    if (name == "clamp01") {
      // Reading args[0] from an empty span is undefined, so a call without arguments is left
      // unanswered instead.
      if (args.empty()) return std::nullopt;
      return std::clamp(args[0], 0.0, 1.0);
    }
    return std::nullopt;
  };
  const Expected<double> first = formula->evaluate(names);
  ASSERT_TRUE(first.has_value()) << first.error();
  // level / 10 is 2.5, clamped to 1, so the result is 100 * 1 + 1.
  EXPECT_EQ(*first, 101);
  missing = 5;  // looked up again on every evaluation
  EXPECT_EQ(*formula->evaluate(names), 105);
  // Each evaluation asks for four names (target, level, clamp01 and missing), and there were two
  // evaluations, so nothing was cached between them.
  EXPECT_EQ(calls, 8);

  // A name the namespace does not answer compiles but fails to evaluate.
  const Expected<double> unanswered = formula->evaluate();
  ASSERT_FALSE(unanswered.has_value());
  // None of the names has an answer here; the error has to mention target, the first in the text.
  EXPECT_NE(unanswered.error().find("target"), std::string::npos);

  // A function left without arguments gets no value from this namespace.
  const Expected<Formula> empty_call = compile_formula("clamp01()");
  ASSERT_TRUE(empty_call.has_value());
  EXPECT_FALSE(empty_call->evaluate(names).has_value());
}

TEST(Formula, CallArgumentsArriveInOrder) {
  const Expected<Formula> formula = compile_formula("f(1, 2 + 3, g(4), -6) * 10");
  ASSERT_TRUE(formula.has_value()) << formula.error();
  auto names = [](std::string_view name, std::span<const double> args) -> std::optional<double> {
    // The nested call is computed before f runs, so f receives the number 40 as its third
    // argument.
    if (name == "g") return args.size() == 1 ? std::optional<double>(args[0] * 10) : std::nullopt;
    if (name != "f" || args.size() != 4) return std::nullopt;
    return args[0] * 1000 + args[1] * 100 + args[2] + args[3];  // 1000 + 500 + 40 - 6
  };
  // f returns 1534, and the multiplication by 10 outside the call gives 15340. The weights 1000
  // and 100 make a swap of the first two arguments visible.
  EXPECT_EQ(*formula->evaluate(names), 15340);
}

TEST(Formula, CopiesEvaluateIndependently) {
  Expected<Formula> original = compile_formula("x * 2");
  ASSERT_TRUE(original.has_value());
  const Formula copy = *original;
  // Replacing the original after the copy was taken would change or break the copy if the two
  // shared state that the assignment touches.
  original = compile_formula("x * 3");
  const Variables names{{{"x", 5}}};
  EXPECT_EQ(*copy.evaluate(names), 10);
  EXPECT_EQ(*original->evaluate(names), 15);
}

}  // namespace formula_cases
}  // namespace velmoran

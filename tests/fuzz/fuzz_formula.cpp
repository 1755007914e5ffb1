// libFuzzer target of the formula compiler and evaluator. A formula that
// compiles is evaluated with no names, with names that all have a value, and
// with a mixed namespace; its own source compiles again to a formula that
// evaluates to the same result.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "core/deserializeable/formula.h"
#include "fuzz_input.h"

namespace {

using velmoran::Expected;
using velmoran::Formula;
using velmoran::fuzz::broken;

// Every name has a value: variables a number from their length, calls the sum of their arguments.
const auto every_name = [](std::string_view name, std::span<const double> args) -> std::optional<double> {
  if (args.empty()) return static_cast<double>(name.size()) - 2.5;
  double sum = 0;
  for (double v : args) sum += v;
  return sum;
};

// The names the settings' formulas use; anything else has no value.
const auto game_names = [](std::string_view name, std::span<const double> args) -> std::optional<double> {
  if (args.empty() && (name == "level" || name == "x")) return 7.0;
  if (args.size() == 1 && name == "clamp01") return std::fmin(1.0, std::fmax(0.0, args[0]));
  return std::nullopt;
};

bool same(const Expected<double>& a, const Expected<double>& b) {
  if (bool(a) != bool(b)) return false;
  if (!a) return a.error() == b.error();
  return std::memcmp(&*a, &*b, sizeof(double)) == 0 || (std::isnan(*a) && std::isnan(*b));
}

Expected<double> with_every_name(const Formula& f) { return f.evaluate(every_name); }
Expected<double> with_game_names(const Formula& f) { return f.evaluate(game_names); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto formula = velmoran::compile_formula(text);
  if (!formula) {
    if (formula.error().empty()) broken("a formula failed without an error text");
    return 0;
  }
  if (formula->source() != text) broken("a formula does not keep its source");
  const auto none = formula->evaluate();
  const auto every = with_every_name(*formula);
  const auto game = with_game_names(*formula);
  if (!every) broken("a formula fails although every name has a value");
  (void)velmoran::formula_result_to_i32(*every);
  if (none) (void)velmoran::formula_result_to_i32(*none);

  const auto again = velmoran::compile_formula(formula->source());
  if (!again) broken("a formula's source does not compile again");
  if (!same(none, again->evaluate()) || !same(every, with_every_name(*again)) || !same(game, with_game_names(*again))) {
    broken("a recompiled formula evaluates differently");
  }
  return 0;
}

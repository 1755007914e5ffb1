// Cost of evaluating compiled settings formulas, as the experience and rank
// systems do many times per tick, and of compiling one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "core/deserializeable/formula.h"

namespace {

// Separates the cost of running a formula from the cost of parsing one: evaluate compiles its text
// before the timed loop, while BM_Compile parses on every pass. Names is the callable that a
// running formula asks for variables and for clamp01, and it answers nullopt to a name it does not
// know.
struct Names {
  double level = 1;
  std::optional<double> operator()(std::string_view name, std::span<const double> args) const {
    if (name == "level") return level;
    if (name == "target") return 100.0;
    if (name == "conf_health_increase") return 5.0;
    // Without an argument there is no args[0] to read; otherwise 75 / 50 = 1.5 comes back as 1.0.
    if (name == "clamp01") return args.empty() ? std::nullopt : std::optional<double>(std::clamp(args[0], 0.0, 1.0));
    return std::nullopt;
  }
};

void evaluate(benchmark::State& state, std::string_view text) {
  const velmoran::Formula formula = *velmoran::compile_formula(text);
  Names names;
  for (auto _ : state) {
    // Changes the input each pass: the first sees level 2, so the experience formula gives 100 + 2
    // * 130 = 360.
    names.level += 1;
    benchmark::DoNotOptimize(formula.evaluate(names));
  }
}

void BM_EvaluateLevelExp(benchmark::State& state) { evaluate(state, "100 + level * 130"); }
void BM_EvaluateStatGrowth(benchmark::State& state) {
  evaluate(state, "target + conf_health_increase * clamp01(level / 50) + round(5, max(level, 3) ^ 1.5)");
}
void BM_Compile(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(velmoran::compile_formula("target + conf_health_increase * clamp01(level / 50)"));
  }
}

BENCHMARK(BM_EvaluateLevelExp);
BENCHMARK(BM_EvaluateStatGrowth);
BENCHMARK(BM_Compile);

}  // namespace

// A pass of 1,000 host calls of a script hook that reads and writes `this` and
// calls a native function, under the game's limits (goal: under 1 ms a pass).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/rhai/engine.h"

namespace {

using namespace velmoran::rhai;

void BM_ThousandHookCalls(benchmark::State& state) {
  Engine engine;
  Limits limits;
  limits.max_call_depth = 16;
  limits.max_operations = 10'000;
  limits.max_text_bytes = 1 << 20;
  limits.max_elements = 100'000;
  limits.max_nesting = 64;
  engine.set_limits(limits);
  std::uint32_t handle = engine.register_type("GameEngine");
  std::uint32_t entity = engine.register_type("Entity");
  std::int64_t touched = 0;
  engine.register_fn("touch", {Param::host(handle), Param::host(entity), Param::of_kind(Kind::Int)},
                     [&touched](NativeCall& c) {
                       touched += c.arg(2).as_int();
                       return Value(touched);
                     });
  auto script = engine.compile(R"(
    fn on_tick(n) {
      this.count += 1;
      this.last = this.engine.touch(this.entity, n + this.count);
    }
  )");
  if (!script.ok()) {
    state.SkipWithError(script.error.text().c_str());
    return;
  }
  Scope scope;
  Map m;
  m["engine"] = Value::shared(handle, std::make_shared<int>(0));
  m["entity"] = Value::custom(entity, 42);
  m["count"] = Value(std::int64_t{0});
  Value self(std::move(m));
  Value arg(std::int64_t{1});
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      auto r = engine.call(*script.value, scope, self, "on_tick", {&arg, 1});
      if (!r.ok()) {
        state.SkipWithError(r.error.text().c_str());
        return;
      }
    }
  }
  benchmark::DoNotOptimize(touched);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandHookCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

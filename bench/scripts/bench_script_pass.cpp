// One tick's queued-call pass (`ScriptCalls`, the game loop's step after the
// dispatch) under a map script whose timer registers itself twice with delay
// 0 on every call and then does heavy work: the pass runs until its budget
// (5 ms of script time or 1,000 calls) is spent, and one call that is running
// when the budget runs out is finished, so a pass takes about the budget plus
// the longest single call, which the interpreter's operation limit bounds.
//
// Each benchmark iteration is one tick (take the due calls, run the pass);
// the counters give the calls run per pass and the waiting calls. The work
// bodies below are built in; with VELMORAN_SCRIPTS_DIR set, every `.rhai`
// file of that folder is one more work body (its top-level function
// definitions stay functions, the rest becomes the body).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/shared_world.h"
#include "core/scripts/calls.h"
#include "core/scripts/context.h"
#include "core/scripts/messages.h"
#include "core/scripts/store.h"

namespace {

using namespace velmoran;
namespace scripts = velmoran::core::scripts;

// requeue(engine, id): two timed calls of "tick" in script `id`, due now.
scripts::ScriptApiTable bench_api() {
  return [](const scripts::ScriptTypes& types) {
    std::vector<scripts::ScriptFunction> table;
    table.push_back({"requeue", {rhai::Param::of_kind(rhai::Kind::Int)}, [types](rhai::NativeCall& c) {
                       const scripts::GameEngine* handle = scripts::game_engine_of(types, c.arg(0));
                       std::lock_guard lock(handle->world->lock);
                       ecs::World& world = handle->world->world;
                       const double now = world.fetch<core::gameworld::Time>().total;
                       auto& timed = world.fetch_mut<scripts::TimedScriptCalls>();
                       const auto id = static_cast<scripts::ScriptId>(c.arg(1).as_int());
                       for (int i = 0; i < 2; ++i) {
                         if (!timed.push(now, {scripts::script_function_name("tick"), {}, id})) c.fail("full");
                       }
                       return rhai::Value();
                     }});
    return table;
  };
}

// A script text whose "tick" requeues itself twice and then runs `body`; the
// top-level function definitions of `body` stay at the top level.
std::string timer_script(const std::string& body) {
  std::string functions;
  std::string statements;
  std::size_t at = 0;
  while (at < body.size()) {
    const std::size_t fn = body.find("fn ", at);
    const bool at_line_start = fn != std::string::npos && (fn == 0 || body[fn - 1] == '\n' || body[fn - 1] == ' ' ||
                                                           body[fn - 1] == ';' || body[fn - 1] == '}');
    if (fn == std::string::npos || !at_line_start) {
      statements += body.substr(at, fn == std::string::npos ? std::string::npos : fn + 3 - at);
      at = fn == std::string::npos ? body.size() : fn + 3;
      continue;
    }
    statements += body.substr(at, fn - at);
    // The definition ends where its braces balance (texts in quotes skipped).
    std::size_t i = body.find('{', fn);
    int depth = 0;
    char quote = 0;
    for (; i < body.size(); ++i) {
      const char c = body[i];
      if (quote != 0) {
        if (c == '\\') ++i;
        else if (c == quote) quote = 0;
      } else if (c == '"' || c == '`') {
        quote = c;
      } else if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        break;
      }
    }
    functions += body.substr(fn, i + 1 - fn) + "\n";
    at = i + 1;
  }
  return functions + "fn work() {\n" + statements + "\n}\nfn tick() { this.engine.requeue(this.id); work(); }\n";
}

struct PassBench {
  core::gameworld::SharedWorld world = std::make_shared<core::gameworld::WorldCell>();
  scripts::ScriptContextCell cell{scripts::build_game_engine(bench_api())};
  std::unique_ptr<scripts::ScriptCalls> pass;
  double now = 0.0;

  explicit PassBench(const std::string& body) {
    ecs::World& w = world->world;
    w.insert_resource(core::gameworld::Time{});
    w.insert_resource(scripts::ImmediateScriptCalls{});
    w.insert_resource(scripts::TimedScriptCalls{});
    scripts::install_world(cell.context, world);
    cell.context.engine->on_print([](std::string_view) {});
    auto id = scripts::compile_script(cell.context, timer_script(body));
    if (!id) throw std::runtime_error(id.error());
    cell.context.states.at(*id).map_mut()["id"] = rhai::Value(static_cast<std::int64_t>(*id));
    w.fetch_mut<scripts::TimedScriptCalls>().push(0.0, {scripts::script_function_name("tick"), {}, *id});
    pass = std::make_unique<scripts::ScriptCalls>(cell);
  }

  std::size_t tick() {
    {
      std::lock_guard lock(world->lock);
      now += 0.05;
      world->world.fetch_mut<core::gameworld::Time>().total = now;
      pass->take_due_calls(world->world, now);
    }
    const std::size_t before = pass->waiting();
    pass->run_taken_calls();
    return before - pass->waiting();
  }
};

void run_pass(benchmark::State& state, const std::string& body) {
  std::unique_ptr<PassBench> made;
  try {
    made = std::make_unique<PassBench>(body);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  PassBench& bench = *made;
  // The calls pile up to the queues' bounds first, as they do on a server
  // after a few seconds.
  for (int i = 0; i < 20; ++i) bench.tick();
  std::size_t calls = 0;
  for (auto _ : state) calls += bench.tick();
  state.counters["calls_per_pass"] = benchmark::Counter(static_cast<double>(calls) / static_cast<double>(state.iterations()));
  state.counters["waiting"] = static_cast<double>(bench.pass->waiting());
}

const std::pair<const char*, const char*> kBodies[] = {
    {"empty", ""},
    {"loop_to_the_operation_limit", "loop {}"},
    {"copy_large_array", R"(let a = []; a.pad(99990, "abcdefghij"); loop { let b = a; b.push(1); })"},
    {"sort_large_array", "let a = []; for i in 0..99999 { a.push(99999 - i); } a.sort();"},
    {"double_a_string", R"(let s = "x"; for i in 0..19 { s += s; } for i in 0..10000 { let t = s; t += "y"; })"},
    {"recurse_to_the_call_limit", "fn r(n) { r(n + 1) } r(0);"},
};

const bool kRegistered = [] {
  for (const auto& [name, body] : kBodies) {
    benchmark::RegisterBenchmark((std::string("BM_ScriptPass/") + name).c_str(),
                                 [body = std::string(body)](benchmark::State& s) { run_pass(s, body); })
        ->Unit(benchmark::kMillisecond);
  }
  if (const char* folder = std::getenv("VELMORAN_SCRIPTS_DIR")) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.path().extension() != ".rhai") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      benchmark::RegisterBenchmark(("BM_ScriptPass/" + entry.path().stem().string()).c_str(),
                                   [body = text.str()](benchmark::State& s) { run_pass(s, body); })
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace

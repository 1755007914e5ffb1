// velmoran-rhai FILE [--max-operations N] [--game-limits]
// Compiles and runs a Rhai script with the standard library; print and debug
// go to standard output. A compile or script error goes to standard error
// and the exit status is 1. Modules are imported from the script's folder.
// --game-limits runs it under the limits the game server gives its scripts
// (16 calls deep, nesting 64/32, 10,000 operations, 1 MiB of text, 100,000
// elements, 64 levels), as the limit scripts need.
// `timestamp()` and its `elapsed` property (seconds
// as a float) let timing scripts run.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/rhai/engine.h"

namespace {

std::uint64_t now_ns() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

int usage() {
  std::fputs("usage: velmoran-rhai FILE [--max-operations N] [--game-limits]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmoran::rhai;
  std::string file;
  Limits limits;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--max-operations" && i + 1 < argc) {
      char* end = nullptr;
      limits.max_operations = std::strtoull(argv[++i], &end, 10);
      if (!end || *end) return usage();
    } else if (a == "--game-limits") {
      limits = Limits{.max_call_depth = 16, .max_expr_depth = 64, .max_function_expr_depth = 32,
                      .max_operations = 10'000, .max_text_bytes = 1 << 20, .max_elements = 100'000,
                      .max_nesting = 64};
    } else if (file.empty() && !a.starts_with("--")) {
      file = a;
    } else {
      return usage();
    }
  }
  if (file.empty()) return usage();

  Engine engine;
  engine.set_limits(limits);
  std::uint32_t instant = engine.register_type("Instant");
  engine.register_fn("timestamp", {}, [instant](NativeCall&) { return Value::custom(instant, now_ns()); });
  engine.register_getter(instant, "elapsed", [](NativeCall& c) {
    return Value(static_cast<double>(now_ns() - c.arg(0).host_bits()) / 1e9);
  });
  std::filesystem::path path(file);
  engine.set_module_folder(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));

  auto script = engine.compile_file(path);
  if (!script.ok()) {
    std::fprintf(stderr, "%s: %s\n", std::string(error_kind_name(script.error.kind)).c_str(),
                 script.error.text().c_str());
    return 1;
  }
  Scope scope;
  auto result = engine.run(*script.value, scope);
  std::fflush(stdout);
  if (!result.ok()) {
    std::fprintf(stderr, "%s: %s\n", std::string(error_kind_name(result.error.kind)).c_str(),
                 result.error.text().c_str());
    return 1;
  }
  return 0;
}

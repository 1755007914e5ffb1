// libFuzzer target of the Rhai interpreter under the game's limits. The input
// is a script; sections "@@ NAME" after it are modules NAME.rhai that it may
// import. The script compiles or fails with a message; a compiled script runs,
// and then each of its functions is called by the host with no argument and
// with one, with a `this` map and a scope kept across the calls. Every
// outcome is a value or an error with a message, within the limits: never a
// crash, a hang or a sanitizer report. Compiling the same text twice gives
// the same outcome.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/rhai/engine.h"
#include "fuzz_input.h"

namespace {

using namespace velmoran::rhai;
using velmoran::fuzz::broken;

velmoran::fuzz::ScratchFolder& scratch() {
  static velmoran::fuzz::ScratchFolder folder;
  return folder;
}

Limits game_limits() {
  Limits l;
  l.max_call_depth = 16;
  l.max_expr_depth = 64;
  l.max_function_expr_depth = 32;
  l.max_operations = 10'000;
  l.max_text_bytes = 1 << 20;
  l.max_elements = 100'000;
  l.max_nesting = 64;
  return l;
}

void check(const Error& e) {
  if (e.message.empty()) broken("an error without a message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto sections = velmoran::fuzz::split_sections(input);
  auto& folder = scratch();
  folder.begin_run();
  for (std::size_t i = 1; i < sections.size(); ++i)
    if (velmoran::fuzz::safe_relative_path(sections[i].name) && sections[i].name.find('/') == std::string_view::npos)
      folder.write(std::string(sections[i].name) + ".rhai", sections[i].text);
  folder.end_run();

  Engine engine;
  engine.set_limits(game_limits());
  engine.set_module_folder(folder.root());
  std::size_t printed = 0;
  engine.on_print([&](std::string_view s) { printed += s.size(); });
  engine.on_debug([&](std::string_view s) { printed += s.size(); });

  auto script = engine.compile(sections[0].text);
  auto again = engine.compile(sections[0].text);
  if (script.ok() != again.ok()) broken("the same text compiled once and failed once");
  if (!script.ok()) {
    check(script.error);
    if (script.error.message != again.error.message) broken("the same text failed with two messages");
    return 0;
  }
  Scope scope;
  auto run = engine.run(*script.value, scope);
  if (run.ok()) engine.to_debug(*run.value);
  else check(run.error);

  Value self{Map{}};
  for (const std::string& name : script.value->function_names()) {
    if (!script.value->has_function(name)) broken("a listed function is missing");
    Value arg(std::int64_t{3});
    for (std::size_t n = 0; n <= 1; ++n) {
      auto r = engine.call(*script.value, scope, self, name, {&arg, n});
      if (r.ok()) engine.to_debug(*r.value);
      else check(r.error);
    }
  }
  engine.to_debug(self);
  return 0;
}

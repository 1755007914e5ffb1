// Every script of corpus/ runs under the game's limits and must print exactly
// what its .expected file beside it holds: the printed and debugged lines, then
// "result: <value>" or "error: <kind>: <text>".
// Lines in a script's head steer the run:
//   //! no-run            the top-level statements are not run
//   //! max-operations N  the run and the calls may take N operations (for
//                         scripts that show limits other than the operations)
//   //! call NAME [ARG..]  then the host calls NAME (integer, float or string
//                         arguments) with one `this` map and one scope kept
//                         across the calls; each call prints
//                         "call NAME => <value>" or "call NAME error: ...",
//                         and after the last one "this = ..." and "scope: ...".

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/rhai/engine.h"

namespace corpus_test_cases {

namespace fs = std::filesystem;
using namespace velmoran::rhai;

const fs::path kCorpus = "core/rhai/corpus";

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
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

std::string describe(const Error& e) {
  return std::string(error_kind_name(e.kind)) + ": " + e.text();
}

Value parse_arg(const std::string& a) {
  if (!a.empty() && a.front() == '"') return Value(a.substr(1, a.size() - 2));
  if (a.find('.') != std::string::npos) return Value(std::stod(a));
  return Value(static_cast<std::int64_t>(std::stoll(a)));
}

std::string run_case(const fs::path& file) {
  std::string source = read(file);
  std::string out;
  Engine engine;
  engine.set_limits(game_limits());
  engine.set_module_folder(kCorpus / "modules");
  engine.on_print([&](std::string_view s) { out += std::string(s) + "\n"; });
  engine.on_debug([&](std::string_view s) { out += "[debug] " + std::string(s) + "\n"; });

  bool run_top = true;
  std::vector<std::vector<std::string>> calls;
  Limits limits = game_limits();
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("//!")) continue;
    std::istringstream words(line.substr(3));
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.size() == 1 && w[0] == "no-run") run_top = false;
    if (w.size() == 2 && w[0] == "max-operations") limits.max_operations = std::stoull(w[1]);
    if (w.size() >= 2 && w[0] == "call") calls.emplace_back(w.begin() + 1, w.end());
  }

  engine.set_limits(limits);
  auto script = engine.compile(source, file.filename().string());
  if (!script.ok()) return out + "error: " + describe(script.error) + "\n";
  Scope scope;
  if (run_top) {
    auto r = engine.run(*script.value, scope);
    if (!r.ok()) return out + "error: " + describe(r.error) + "\n";
    out += "result: " + engine.to_debug(*r.value) + "\n";
  }
  if (calls.empty()) return out;
  Value self{Map{}};
  for (auto& call : calls) {
    std::vector<Value> args;
    for (std::size_t i = 1; i < call.size(); ++i) args.push_back(parse_arg(call[i]));
    auto r = engine.call(*script.value, scope, self, call[0], args);
    if (r.ok()) out += "call " + call[0] + " => " + engine.to_debug(*r.value) + "\n";
    else out += "call " + call[0] + " error: " + describe(r.error) + "\n";
  }
  out += "this = " + engine.to_debug(self) + "\n";
  out += "scope:";
  for (std::size_t i = 0; i < scope.size(); ++i) out += " " + scope.name(i) + "=" + engine.to_debug(scope.value(i));
  return out + "\n";
}

std::vector<std::string> corpus_names() {
  std::vector<std::string> names;
  for (auto& entry : fs::directory_iterator(kCorpus))
    if (entry.path().extension() == ".rhai") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class RhaiCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(RhaiCorpus, PrintsWhatItsExpectedFileHolds) {
  fs::path script = kCorpus / (GetParam() + ".rhai");
  fs::path expected = kCorpus / (GetParam() + ".expected");
  std::string actual = run_case(script);
  // RHAI_CORPUS_WRITE=1 writes what the scripts print as their expected output (to review, then commit).
  if (std::getenv("RHAI_CORPUS_WRITE")) std::ofstream(expected, std::ios::binary) << actual;
  ASSERT_TRUE(fs::exists(expected)) << expected;
  EXPECT_EQ(actual, read(expected));
}

INSTANTIATE_TEST_SUITE_P(Scripts, RhaiCorpus, ::testing::ValuesIn(corpus_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace corpus_test_cases

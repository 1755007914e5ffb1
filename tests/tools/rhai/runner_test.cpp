// velmoran-rhai runs a script file: print and debug on standard output, a
// compile or script error on standard error with exit status 1.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace runner_test_cases {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RhaiRunner : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("velmoran-rhai-runner-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  Outcome run(const std::string& script, const std::string& args = "") {
    std::ofstream(dir / "s.rhai") << script;
    std::string cmd = std::string(VELMORAN_RHAI_BINARY) + " " + (dir / "s.rhai").string() + " " + args + " >" +
                      (dir / "out").string() + " 2>" + (dir / "err").string();
    int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(dir / "out"), slurp(dir / "err")};
  }
};

TEST_F(RhaiRunner, PrintsAndExitsWithTheOutcome) {
  struct Case {
    const char* script;
    const char* args;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"print(1 + 1); debug(\"x\");", "", 0, "2\n\"x\"\n", ""},
      {"let t = timestamp(); print(type_of(t.elapsed)); print(t.elapsed >= 0.0);", "", 0, "f64\ntrue\n", ""},
      // A method for a host type, by its registered name.
      {"fn \"Instant\".fresh() { this.elapsed < 60.0 } print(timestamp().fresh());", "", 0, "true\n", ""},
      {"print(\"before\"); 9223372036854775807 + 1", "", 1, "before\n",
       "ErrorArithmetic: Addition overflow: 9223372036854775807 + 1 (line 1, position 38)\n"},
      {"let x = 0; while true { x += 1; }", "--max-operations 100", 1, "",
       "ErrorTooManyOperations: Too many operations: more than 100 (line 1, position 27)\n"},
      {"let x = ;", "", 1, "", "ErrorParsing: unexpected ';' (line 1, position 9)\n"},
      {"print(1)", "--max-operations", 2, "", "usage: velmoran-rhai FILE [--max-operations N] [--game-limits]\n"},
      // The game's limits: 16 nested calls and 10,000 operations.
      {"fn f(n) { f(n + 1) } f(0)", "--game-limits", 1, "",
       "ErrorStackOverflow: Stack overflow: more than 16 nested function calls (line 1, position 11)\n"},
      {"loop {}", "--game-limits", 1, "", "ErrorTooManyOperations: Too many operations: more than 10000 (line 1, position 1)\n"},
      // Without a limit of its own, recursion still stops before the native stack runs out.
      {"fn f(n) { f(n + 1) } f(0)", "", 1, "",
       "ErrorStackOverflow: Stack overflow: more than 64 nested function calls (line 1, position 11)\n"},
  };
  for (auto& c : cases) {
    Outcome r = run(c.script, c.args);
    EXPECT_EQ(r.status, c.status) << c.script;
    EXPECT_EQ(r.out, c.out) << c.script;
    EXPECT_EQ(r.err, c.err) << c.script;
  }
}

TEST_F(RhaiRunner, AMissingFileIsAnError) {
  std::string cmd = std::string(VELMORAN_RHAI_BINARY) + " " + (dir / "none.rhai").string() + " 2>" +
                    (dir / "err").string();
  int rc = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  EXPECT_NE(slurp(dir / "err").find("Cannot read script file"), std::string::npos);
}

}  // namespace runner_test_cases

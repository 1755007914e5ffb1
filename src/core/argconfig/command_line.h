#pragma once
// The server's command line. The options are declared once, in a YAML
// definition built into the program; each option with a value may also come
// from its environment variable. Options are looked up by identifier
// ("config_dir", "no_ban_check"), never by long name.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "utils/expected.h"

namespace velmoran {

inline constexpr std::string_view kProgramName = "velmoran-server";
inline constexpr std::string_view kProgramVersion = "1.2.6";

// The built-in option definition (YAML).
std::string_view command_line_definition();

class CommandLine {
 public:
  // The option's value (the first one of a multi-valued option), or absent.
  std::optional<std::string> value(std::string_view id) const;
  // Every value in the order given; empty when the option is absent.
  std::vector<std::string> values(std::string_view id) const;
  // Given on the command line, or its environment variable is set.
  bool present(std::string_view id) const;

  void add(std::string id, std::vector<std::string> values);

 private:
  std::map<std::string, std::vector<std::string>, std::less<>> values_;
};

// What to print instead of running: help or version (standard output, status
// 0) or an argument error (standard error, failure status).
struct CommandLineOutcome {
  std::string text;
  int exit_code = 0;
  bool to_stderr = false;
};

using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
EnvLookup process_environment();

using ParseResult = Expected<CommandLine, CommandLineOutcome>;

// args excludes the program name.
ParseResult parse_command_line(const std::vector<std::string>& args, const EnvLookup& env);
// The same against another definition text (the built-in one by default).
ParseResult parse_command_line_with(std::string_view definition_yaml, std::string_view version,
                                    const std::vector<std::string>& args, const EnvLookup& env);

// For main: parses argv and the process environment; help, version and
// errors are printed and end the process.
CommandLine parse_process_command_line(int argc, char** argv);

}  // namespace velmoran

// libFuzzer target of the server's command line. The text up to the first
// "@@ NAME" line holds the arguments, one a line; a section "@@ env" holds the
// environment as NAME=VALUE lines. What the parser accepts is checked option
// by option against the built-in definition's rules.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/command_line.h"
#include "fuzz_input.h"

namespace {

using velmoran::fuzz::broken;

struct OptionRule {
  std::string_view id;
  bool takes_value;
  bool multiple;
};

// The options of the built-in definition.
constexpr OptionRule kOptions[] = {
    {"override", true, true},       {"no_ban_check", true, false}, {"config_dir", true, false},
    {"gamemode", true, false},      {"map", true, false},          {"ip", true, false},
    {"port", true, false},          {"ping_port", true, false},    {"ssl_port", true, false},
    {"ssl_ping_port", true, false}, {"limit", true, false},        {"region", true, false},
    {"label", true, false},         {"debug", true, false},        {"nospawn", false, false},
    {"stdout", false, false},       {"admin", true, false},        {"custom", true, false},
    {"ssl_host", true, false},      {"networkmode", true, false},  {"metricset_port", true, false},
    {"log_config", true, false},
};

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t eol = text.find('\n', start);
    out.emplace_back(text.substr(start, eol == std::string_view::npos ? std::string_view::npos : eol - start));
    if (eol == std::string_view::npos) return out;
    start = eol + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto sections = velmoran::fuzz::split_sections(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string> args = lines(sections.front().text);
  std::map<std::string, std::string, std::less<>> environment;
  for (std::size_t i = 1; i < sections.size(); ++i) {
    if (sections[i].name != "env") continue;
    for (auto& [name, value] : velmoran::fuzz::name_value_lines(sections[i].text)) environment[name] = value;
  }
  const velmoran::EnvLookup env = [&](std::string_view name) -> std::optional<std::string> {
    const auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  };

  const auto parsed = velmoran::parse_command_line(args, env);
  if (!parsed) {
    const auto& outcome = parsed.error();
    if (outcome.exit_code == 0) {
      if (outcome.to_stderr || outcome.text.empty()) broken("help or version text on the error stream");
    } else if (!outcome.to_stderr || !outcome.text.starts_with("error: ")) {
      broken("an argument error that does not read as one");
    }
    return 0;
  }
  const velmoran::CommandLine& line = *parsed;
  for (const OptionRule& rule : kOptions) {
    const auto values = line.values(rule.id);
    const auto value = line.value(rule.id);
    if (value.has_value() != !values.empty() || (value && *value != values.front())) {
      broken("value() and values() disagree");
    }
    if (!line.present(rule.id)) {
      if (!values.empty()) broken("values of an absent option");
      continue;
    }
    if (!rule.takes_value && !values.empty()) broken("a flag with a value");
    if (rule.takes_value && !rule.multiple && values.size() != 1) broken("a single-valued option with other than one value");
  }
  return 0;
}

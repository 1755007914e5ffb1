#include "core/argconfig/command_line.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace velmoran {

namespace {

// The option definition. The version written here is replaced by the
// program's version when the definition is read.
constexpr std::string_view kDefinition = R"yaml(
name: velmoran-server
version: "0.0.0"
author: Velmoran developers
about: Dedicated server of the Velmoran survival and building game
args:
  - override:
      short: o
      long: override
      value_name: OVERRIDE
      help: Override config file
      takes_value: true
      multiple: true
      value_delimiter: ","
      env: VELMORAN_OVERRIDE
  - no_ban_check:
      long: no-ban-check
      value_name: NO_BAN_CHECK
      help: Disable ban checking
      takes_value: true
      env: VELMORAN_NO_BAN_CHECK
  - config_dir:
      long: config-dir
      value_name: CONFIG_DIR
      help: Override config dir
      takes_value: true
      env: VELMORAN_CONFIG_DIR
  - gamemode:
      short: g
      long: gamemode
      value_name: GAMEMODE
      help: Set a game mode
      takes_value: true
      env: VELMORAN_GAMEMODE
  - map:
      short: m
      long: map
      value_name: MAP,
      help: Set a map
      takes_value: true
      env: VELMORAN_MAP
  - ip:
      short: i
      long: ip
      value_name: IP,
      help: Set a ip
      takes_value: true
      env: VELMORAN_IP
  - port:
      short: p
      long: port
      value_name: PORT
      help: Set a port
      takes_value: true
      env: VELMORAN_PORT
  - ping_port:
      short: x
      long: ping_port
      value_name: PING_PORT
      help: Set a ping port
      takes_value: true
      env: VELMORAN_PING_PORT
  - ssl_port:
      long: ssl_port
      value_name: SSL_PORT
      help: Set a ssl port
      takes_value: true
      env: VELMORAN_SSL_PORT
  - ssl_ping_port:
      long: ssl_ping_port
      value_name: SSL_PING_PORT
      help: Set a ssl ping port
      takes_value: true
      env: VELMORAN_SSL_PING_PORT
  - limit:
      short: l
      long: limit
      value_name: LIMIT
      help: Set a connections limit
      takes_value: true
      env: VELMORAN_CONNECTIONS_LIMIT
  - region:
      short: r
      long: region
      value_name: REGION,
      help: Set a region
      takes_value: true
      env: VELMORAN_REGION
  - label:
      short: n
      long: label
      value_name: LABEL,
      help: Set a label
      takes_value: true
      env: VELMORAN_LABEL
  - debug:
      long: debug
      value_name: DEBUG,
      help: Set a Debug
      takes_value: true
      env: VELMORAN_DEBUG
  - nospawn:
      long: nospawn
      help: No spawn objects on map
  - stdout:
      long: stdout
      help: Write log into standart output
  - admin:
      short: a
      long: admin
      value_name: ADMIN
      help: Server admin id
      takes_value: true
      env: VELMORAN_ADMIN
  - custom:
      short: c
      long: custom
      value_name: CUSTOM,
      help: Set a custom-server mode
      takes_value: true
      env: VELMORAN_CUSTOM
  - ssl_host:
      long: ssl_host
      value_name: SSL_HOST
      help: Set a ssl host
      takes_value: true
      env: VELMORAN_SSL_HOST
  - networkmode:
      long: networkmode
      value_name: NETWORK_MODE
      help: Run server in relay/host mode
      takes_value: true
      env: VELMORAN_HETWORK_MODE
  - metricset_port:
      long: metricset_port
      value_name: METRIC_SET_PORT
      help: Port for metric set data
      takes_value: true
      env: VELMORAN_METRIC_SET_PORT
  - log_config:
      long: log_config
      value_name: LOG_CONFIG
      help: Log config file path
      takes_value: true
      env: VELMORAN_LOG_CONFIG
)yaml";

struct OptionDef {
  std::string id;
  std::string long_name;
  char short_name = 0;
  std::string value_name;
  std::string help;
  bool takes_value = false;
  bool multiple = false;
  std::optional<char> delimiter;
  std::string env;
};

struct Definition {
  std::string name;
  std::string version;
  std::string author;
  std::string about;
  std::vector<OptionDef> options;
};

std::optional<Definition> read_definition(std::string_view text, std::string_view version) {
  try {
    const YAML::Node root = YAML::Load(std::string(text));
    if (!root.IsMap() || !root["args"] || !root["args"].IsSequence()) return std::nullopt;
    Definition def;
    def.name = root["name"] ? root["name"].as<std::string>() : std::string(kProgramName);
    def.version = std::string(version);
    if (root["author"]) def.author = root["author"].as<std::string>();
    if (root["about"]) def.about = root["about"].as<std::string>();
    for (const auto& item : root["args"]) {
      if (!item.IsMap() || item.size() != 1) return std::nullopt;
      const auto entry = item.begin();
      OptionDef opt;
      opt.id = entry->first.as<std::string>();
      const YAML::Node props = entry->second;
      opt.long_name = props["long"] ? props["long"].as<std::string>() : opt.id;
      if (props["short"]) {
        const auto s = props["short"].as<std::string>();
        if (s.size() != 1) return std::nullopt;
        opt.short_name = s[0];
      }
      if (props["value_name"]) opt.value_name = props["value_name"].as<std::string>();
      if (props["help"]) opt.help = props["help"].as<std::string>();
      opt.takes_value = props["takes_value"] && props["takes_value"].as<bool>();
      opt.multiple = props["multiple"] && props["multiple"].as<bool>();
      if (props["value_delimiter"]) {
        const auto d = props["value_delimiter"].as<std::string>();
        if (d.size() != 1) return std::nullopt;
        opt.delimiter = d[0];
      }
      if (props["env"]) opt.env = props["env"].as<std::string>();
      if (opt.value_name.empty()) {
        opt.value_name = opt.id;
        std::transform(opt.value_name.begin(), opt.value_name.end(), opt.value_name.begin(), ::toupper);
      }
      def.options.push_back(std::move(opt));
    }
    return def;
  } catch (const YAML::Exception&) {
    return std::nullopt;
  }
}

std::string usage(const Definition& def) { return "USAGE:\n    " + def.name + " [FLAGS] [OPTIONS]\n"; }

std::string option_label(const OptionDef& opt) {
  std::string label = opt.short_name ? std::string("-") + opt.short_name + ", " : std::string("    ");
  label += "--" + opt.long_name;
  if (opt.takes_value) label += " <" + opt.value_name + ">" + (opt.multiple ? "..." : "");
  return label;
}

// "--port <PORT>" as argument errors name an option.
std::string error_label(const OptionDef& opt) {
  return "--" + opt.long_name + (opt.takes_value ? " <" + opt.value_name + ">" : "");
}

std::string help_text(const Definition& def) {
  struct Row {
    std::string label;
    std::string help;
  };
  std::vector<Row> flags{{"-h, --help", "Prints help information"}};
  std::vector<Row> options;
  for (const auto& opt : def.options) {
    if (!opt.takes_value) {
      flags.push_back({option_label(opt), opt.help});
    } else {
      options.push_back({option_label(opt), opt.help + (opt.env.empty() ? "" : " [env: " + opt.env + "]")});
    }
  }
  flags.push_back({"-V, --version", "Prints version information"});

  std::size_t width = 0;
  for (const auto& rows : {&flags, &options}) {
    for (const auto& row : *rows) width = std::max(width, row.label.size());
  }
  auto section = [&](std::string_view title, const std::vector<Row>& rows) {
    std::string out = std::string(title) + ":\n";
    for (const auto& row : rows) {
      out += "    " + row.label + std::string(width - row.label.size() + 4, ' ') + row.help + "\n";
    }
    return out;
  };

  std::string out = def.name + " " + def.version + "\n";
  if (!def.author.empty()) out += def.author + "\n";
  if (!def.about.empty()) out += def.about + "\n";
  out += "\n" + usage(def) + "\n" + section("FLAGS", flags) + "\n" + section("OPTIONS", options);
  return out;
}

CommandLineOutcome error(const Definition& def, const std::string& message) {
  return {"error: " + message + "\n\n" + usage(def) + "\nFor more information try --help\n", 1, true};
}

std::vector<std::string> split_values(const OptionDef& opt, const std::string& value) {
  if (!opt.delimiter) return {value};
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const auto at = value.find(*opt.delimiter, start);
    pieces.push_back(value.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return pieces;
}

bool looks_like_option(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

std::string_view command_line_definition() { return kDefinition; }

void CommandLine::add(std::string id, std::vector<std::string> values) {
  auto& stored = values_[std::move(id)];
  stored.insert(stored.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
}

std::optional<std::string> CommandLine::value(std::string_view id) const {
  const auto it = values_.find(id);
  if (it == values_.end() || it->second.empty()) return std::nullopt;
  return it->second.front();
}

std::vector<std::string> CommandLine::values(std::string_view id) const {
  const auto it = values_.find(id);
  if (it == values_.end()) return {};
  return it->second;
}

bool CommandLine::present(std::string_view id) const { return values_.find(id) != values_.end(); }

EnvLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

namespace {

ParseResult parse_with(const std::optional<Definition>& def, const std::vector<std::string>& args,
                       const EnvLookup& env) {
  if (!def) return Unexpected{CommandLineOutcome{"failed to load YAML file\n", 1, true}};

  std::map<std::string, std::vector<std::string>> given;  // by identifier
  auto find_long = [&](std::string_view name) -> const OptionDef* {
    for (const auto& opt : def->options) {
      if (opt.long_name == name) return &opt;
    }
    return nullptr;
  };
  auto find_short = [&](char name) -> const OptionDef* {
    for (const auto& opt : def->options) {
      if (opt.short_name == name) return &opt;
    }
    return nullptr;
  };

  // True for "--" and for an argument that names one of the options: a known
  // long name (with or without "=value") or exactly "-" and a known letter.
  auto names_an_option = [&](const std::string& arg) {
    if (arg == "--") return true;
    if (arg.starts_with("--")) {
      const std::string name = arg.substr(2, std::min(arg.find('='), arg.size()) - 2);
      return name == "help" || name == "version" || find_long(name) != nullptr;
    }
    if (arg.size() != 2 || arg[0] != '-') return false;
    return arg[1] == 'h' || arg[1] == 'V' || find_short(arg[1]) != nullptr;
  };

  auto surplus = [&](const std::string& arg) {
    return error(*def, "Found argument '" + arg + "' which wasn't expected, or isn't valid in this context");
  };

  std::size_t i = 0;
  // Records one occurrence; `inline_value` is the text after "=" or after the short letter.
  auto take = [&](const OptionDef& opt, std::optional<std::string> inline_value) -> std::optional<CommandLineOutcome> {
    const bool repeated = given.count(opt.id) != 0;
    if (repeated && !opt.multiple) {
      return error(*def, "The argument '" + error_label(opt) +
                             "' was provided more than once, but cannot be used multiple times");
    }
    auto& values = given[opt.id];
    if (!opt.takes_value) {
      if (inline_value) {
        return error(*def, "Found argument '--" + opt.long_name + "=" + *inline_value +
                               "' which wasn't expected, or isn't valid in this context");
      }
      return std::nullopt;
    }
    std::vector<std::string> raw;
    if (inline_value) {
      raw.push_back(*inline_value);
    } else {
      // The next argument is the value even when it starts with "-" ("--port -1",
      // as "--port=-1"), unless it is "--" or one of the options. Further values
      // of a multi-valued option end at anything that looks like an option.
      if (i + 1 < args.size() && !names_an_option(args[i + 1])) raw.push_back(args[++i]);
      while (opt.multiple && !raw.empty() && i + 1 < args.size() && !looks_like_option(args[i + 1])) {
        raw.push_back(args[++i]);
      }
    }
    if (raw.empty()) {
      return error(*def, "The argument '" + error_label(opt) +
                             "' requires a value but none was supplied");
    }
    for (const auto& value : raw) {
      for (auto& piece : split_values(opt, value)) values.push_back(std::move(piece));
    }
    return std::nullopt;
  };

  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // Everything after "--" is a plain argument, and the server takes none.
      if (i + 1 == args.size()) break;
      return Unexpected{surplus(args[i + 1])};
    }
    if (!looks_like_option(arg)) return Unexpected{surplus(arg)};
    if (arg.starts_with("--")) {
      const auto eq = arg.find('=');
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      std::optional<std::string> inline_value;
      if (eq != std::string::npos) inline_value = arg.substr(eq + 1);
      if (name == "help") return Unexpected{CommandLineOutcome{help_text(*def), 0, false}};
      if (name == "version") return Unexpected{CommandLineOutcome{def->name + " " + def->version + "\n", 0, false}};
      const OptionDef* opt = find_long(name);
      if (!opt) {
        return Unexpected{surplus(arg)};
      }
      if (auto failure = take(*opt, inline_value)) return Unexpected{*failure};
      continue;
    }
    // A cluster of short options: flags, then at most one option whose value
    // is the rest of the argument (a leading "=" dropped) or the next argument.
    for (std::size_t j = 1; j < arg.size(); ++j) {
      const char letter = arg[j];
      if (letter == 'h') return Unexpected{CommandLineOutcome{help_text(*def), 0, false}};
      if (letter == 'V') return Unexpected{CommandLineOutcome{def->name + " " + def->version + "\n", 0, false}};
      const OptionDef* opt = find_short(letter);
      if (!opt) {
        return Unexpected{surplus(std::string("-") + letter)};
      }
      std::optional<std::string> inline_value;
      if (opt->takes_value && j + 1 < arg.size()) {
        inline_value = arg.substr(arg[j + 1] == '=' ? j + 2 : j + 1);
      }
      if (auto failure = take(*opt, inline_value)) return Unexpected{*failure};
      if (opt->takes_value) break;
    }
  }

  CommandLine result;
  for (const auto& opt : def->options) {
    if (auto it = given.find(opt.id); it != given.end()) {
      result.add(opt.id, std::move(it->second));
    } else if (!opt.env.empty() && opt.takes_value) {
      if (auto value = env(opt.env)) result.add(opt.id, split_values(opt, *value));
    }
  }
  return result;
}

}  // namespace

ParseResult parse_command_line(const std::vector<std::string>& args, const EnvLookup& env) {
  // The built-in definition never changes, so it is read once per process
  // (reading the YAML costs far more than parsing the arguments).
  static const std::optional<Definition> definition = read_definition(kDefinition, kProgramVersion);
  return parse_with(definition, args, env);
}

ParseResult parse_command_line_with(std::string_view definition_yaml, std::string_view version,
                                    const std::vector<std::string>& args, const EnvLookup& env) {
  return parse_with(read_definition(definition_yaml, version), args, env);
}

CommandLine parse_process_command_line(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto parsed = parse_command_line(args, process_environment());
  if (parsed) return std::move(parsed).value();
  const auto& outcome = parsed.error();
  auto& stream = outcome.to_stderr ? std::cerr : std::cout;
  stream << outcome.text << std::flush;
  std::exit(outcome.exit_code);
}

}  // namespace velmoran

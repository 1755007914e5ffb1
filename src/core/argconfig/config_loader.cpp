#include "core/argconfig/config_loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <ostream>
#include <sstream>

#include "core/argconfig/config_json.h"
#include "utils/text.h"

extern char** environ;

namespace velmoran {

namespace {

constexpr std::array<std::string_view, 13> kSettingsNames = {
    "world", "server", "entities", "items", "craft", "shop", "effects",
    "exp", "build", "bundles", "roles", "unlocked", "slots"};

// The layer between the settings files and the override files. Anything set
// here can be changed only by an override file or the environment, never by a
// settings file, so the server keeps its defaults in the readers instead and
// these layers hold no keys.
constexpr std::string_view kBuiltInText1 = R"json({})json";
constexpr std::string_view kBuiltInText2 = R"json({})json";

constexpr std::string_view kEnvPrefix = "velmoran__";
const std::string kEnvironmentOrigin = "the environment";

bool is_file(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string lower_name(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

Expected<nlohmann::json> parse_json(std::string_view text, const std::string& origin) {
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {  // also a number beyond double range (out_of_range)
    return fail(std::string(e.what()) + " in " + origin);
  }
  if (!parsed.is_object()) return fail("the configuration in " + origin + " is not a table");
  return parsed;
}

// A source path names a file without extension: the exact name wins, else ".json".
Expected<bool> add_file_source(Config::Impl& impl, const std::filesystem::path& source) {
  std::filesystem::path file = source;
  if (!is_file(file)) {
    file += ".json";
    if (!is_file(file)) return fail("configuration file \"" + source.string() + "\" not found");
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) return fail("can't read configuration file \"" + file.string() + "\"");
  const std::string origin = file.string();
  auto parsed = parse_json(text.str(), origin);
  if (!parsed) return fail(parsed.error());
  impl.merge(*parsed, std::make_shared<const std::string>(origin));
  return true;
}

void add_environment(Config::Impl& impl, const EnvironmentVariables& environment) {
  auto origin = std::make_shared<const std::string>(kEnvironmentOrigin);
  std::vector<std::pair<std::string, std::string>> keys;
  for (const auto& [name, value] : environment) {
    if (name.size() <= kEnvPrefix.size() || lower_name(name.substr(0, kEnvPrefix.size())) != kEnvPrefix) continue;
    std::string key = lower_name(std::string_view(name).substr(kEnvPrefix.size()));
    std::string dotted;
    for (std::size_t i = 0; i < key.size(); ++i) {
      if (key[i] == '_' && i + 1 < key.size() && key[i + 1] == '_') {
        dotted += '.';
        ++i;
      } else {
        dotted += key[i];
      }
    }
    keys.emplace_back(std::move(dotted), value);
  }
  // The environment has no order of its own; sorting keeps the result the same on every start.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [key, value] : keys) impl.set_text(key, std::move(value), origin);
}

// ---------------------------------------------------------------- printing

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

void print_value(std::ostream& out, const ConfigNode& node, int depth);

void print_entries(std::ostream& out, const ConfigNode& node, int depth) {
  const std::string indent(static_cast<std::size_t>(depth + 1) * 4, ' ');
  out << "{\n";
  for (const auto& [name, child] : node.entries) {
    out << indent << name << ": ";
    if (is_secret_key_name(name)) {
      out << "<redacted>";
    } else {
      print_value(out, child, depth + 1);
    }
    out << ",\n";
  }
  out << std::string(static_cast<std::size_t>(depth) * 4, ' ') << "}";
}

void print_json(std::ostream& out, const nlohmann::json& value, int depth) {
  const std::string indent(static_cast<std::size_t>(depth + 1) * 4, ' ');
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      out << "Table {\n";
      for (const auto& [name, child] : value.items()) {
        out << indent << name << ": ";
        if (is_secret_key_name(name)) {
          out << "<redacted>";
        } else {
          print_json(out, child, depth + 1);
        }
        out << ",\n";
      }
      out << std::string(static_cast<std::size_t>(depth) * 4, ' ') << "}";
      return;
    case nlohmann::json::value_t::array:
      out << "Array [\n";
      for (const auto& child : value) {
        out << indent;
        print_json(out, child, depth + 1);
        out << ",\n";
      }
      out << std::string(static_cast<std::size_t>(depth) * 4, ' ') << "]";
      return;
    case nlohmann::json::value_t::string:
      // Environment texts are any bytes; invalid UTF-8 is printed replaced rather than thrown on.
      out << "String(" << value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << ")";
      return;
    case nlohmann::json::value_t::boolean: out << "Boolean(" << value.dump() << ")"; return;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: out << "Integer(" << value.dump() << ")"; return;
    case nlohmann::json::value_t::number_float: out << "Float(" << value.dump() << ")"; return;
    default: out << "Nil"; return;
  }
}

void print_value(std::ostream& out, const ConfigNode& node, int depth) {
  if (node.is_table()) {
    out << "Table ";
    print_entries(out, node, depth);
    return;
  }
  print_json(out, node.value, depth);
}

}  // namespace

bool is_secret_key_name(std::string_view name) {
  const std::string n = lower_name(name);
  for (std::string_view marker : {"secret", "password", "passwd", "token", "api_key", "apikey", "private_key",
                                  "access_key", "auth_key", "credential"}) {
    if (contains(n, marker)) return true;
  }
  return false;
}

EnvironmentVariables process_environment_variables() {
  EnvironmentVariables variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    variables.emplace_back(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
  }
  return variables;
}

Expected<Config> load_configuration(const std::optional<std::vector<std::string>>& overrides,
                                    const std::optional<std::string>& config_dir) {
  return load_configuration_from(std::string(kSettingsFolder), overrides, config_dir, process_environment_variables());
}

Expected<Config> load_configuration_from(const std::filesystem::path& settings_folder,
                                         const std::optional<std::vector<std::string>>& overrides,
                                         const std::optional<std::string>& config_dir,
                                         const EnvironmentVariables& environment) {
  auto impl = std::make_shared<Config::Impl>();
  const std::filesystem::path folder = config_dir ? std::filesystem::path(*config_dir) : settings_folder;

  for (std::string_view name : kSettingsNames) {
    std::filesystem::path json_file = folder / name;
    json_file += ".json";
    const std::filesystem::path source = is_file(json_file) ? folder / name : settings_folder / name;
    if (auto added = add_file_source(*impl, source); !added) return fail(added.error());
  }

  if (is_file(settings_folder / "sacrifices.json")) {
    if (auto added = add_file_source(*impl, settings_folder / "sacrifices"); !added) return fail(added.error());
  }

  int index = 1;
  for (std::string_view text : {kBuiltInText1, kBuiltInText2}) {
    const std::string origin = "built-in configuration " + std::to_string(index++);
    auto parsed = parse_json(text, origin);
    if (!parsed) return fail(parsed.error());
    impl->merge(*parsed, std::make_shared<const std::string>(origin));
  }

  if (overrides) {
    for (const auto& path : *overrides) {
      if (auto added = add_file_source(*impl, path); !added) return fail(added.error());
    }
  }

  add_environment(*impl, environment);
  impl->finish();
  return Config(std::move(impl));
}

void print_settings(const Config& config, std::ostream& out) {
  const auto names = config.get_string("debug.print_settings");
  if (!names) return;
  std::string_view rest = *names;
  for (;;) {
    const auto comma = rest.find(',');
    const std::string_view piece = trim_unicode(rest.substr(0, comma));
    if (!piece.empty()) {
      const ConfigNode* node = config.node(piece);
      out << piece << ": ";
      if (node && node->is_table()) {
        print_entries(out, *node, 0);
        out << "\n";
      } else {
        out << "ERROR\n";
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  out.flush();
}

}  // namespace velmoran

#pragma once
// Builds the layered configuration. Sources, later ones overriding earlier:
//   1. the settings files world, server, entities, items, craft, shop, effects,
//      exp, build, bundles, roles, unlocked, slots - each from the
//      configuration folder (--config-dir) when it holds "<name>.json", else
//      from "settings";
//   2. "settings/sacrifices.json" when present (never from --config-dir);
//   3. the two built-in configuration texts;
//   4. each --override file in the order given;
//   5. environment variables VELMORAN__A__B (prefix case-insensitive), which
//      set the key "a.b" to their text.
// A source path without extension reads the file of exactly that name when it
// exists, else the name with ".json". Every source is JSON.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/config.h"
#include "utils/expected.h"

namespace velmoran {

inline constexpr std::string_view kSettingsFolder = "settings";

using EnvironmentVariables = std::vector<std::pair<std::string, std::string>>;

// Every variable of the process environment.
EnvironmentVariables process_environment_variables();

// Reads the sources relative to the working folder and the process environment.
Expected<Config> load_configuration(const std::optional<std::vector<std::string>>& overrides,
                                    const std::optional<std::string>& config_dir);

// The same with the fixed settings folder and the environment given (tests, tools).
Expected<Config> load_configuration_from(const std::filesystem::path& settings_folder,
                                         const std::optional<std::vector<std::string>>& overrides,
                                         const std::optional<std::string>& config_dir,
                                         const EnvironmentVariables& environment);

// Prints the tables named in `debug.print_settings` (comma separated) in a
// readable multi-line form; a name that is not a table prints "<name>: ERROR".
// Values under names that look like secrets show as "<redacted>".
void print_settings(const Config& config, std::ostream& out);

// True for key names whose values must never be printed (secret, password, token, api keys).
bool is_secret_key_name(std::string_view name);

}  // namespace velmoran

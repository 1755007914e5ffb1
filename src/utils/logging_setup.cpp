#include "utils/logging_setup.h"

#include <spdlog/common.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <tuple>

namespace velmoran::log {

namespace {

std::optional<Level> parse_level(const std::string& text) {
  static const std::pair<std::string_view, Level> kNames[] = {
      {"trace", Level::trace}, {"debug", Level::debug}, {"info", Level::info},
      {"warn", Level::warn},   {"error", Level::error}, {"off", Level::off}};
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [name, level] : kNames) {
    if (lower == name) return level;
  }
  return std::nullopt;
}

// A decimal whole number without sign, or nothing.
std::optional<std::size_t> whole_number(const std::string& text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string where(std::string_view origin, const YAML::Node& node) {
  return std::string(origin) + ":" + std::to_string(node.Mark().line + 1);
}

Expected<LoggingSettings> read_settings(const YAML::Node& root, std::string_view origin) {
  if (!root.IsMap()) return fail("logging settings " + std::string(origin) + ": expected a mapping at the top");
  LoggingSettings settings;
  for (const auto& entry : root) {
    const auto key = entry.first.as<std::string>();
    if (key != "outputs" && key != "level" && key != "targets" && key != "pattern") {
      return fail("logging settings " + where(origin, entry.first) + ": unknown key \"" + key + "\"");
    }
  }

  const YAML::Node outputs = root["outputs"];
  if (!outputs || !outputs.IsSequence() || outputs.size() == 0) {
    return fail("logging settings " + std::string(origin) + ": \"outputs\" must list at least one output");
  }
  for (const auto& out : outputs) {
    if (!out.IsMap() || !out["kind"]) {
      return fail("logging settings " + where(origin, out) + ": an output needs a \"kind\"");
    }
    const auto kind = out["kind"].as<std::string>();
    LogOutput output;
    if (kind == "console") {
      output.kind = LogOutput::Kind::console;
    } else if (kind == "file") {
      output.kind = LogOutput::Kind::file;
      if (!out["path"] || !out["path"].IsScalar() || out["path"].as<std::string>().empty()) {
        return fail("logging settings " + where(origin, out) + ": a file output needs a \"path\"");
      }
      output.path = out["path"].as<std::string>();
      // The size in MiB up to 1 TiB, the older files kept up to 1,000.
      for (const auto& [key, field, least, most] :
           {std::tuple{"max_mib", &output.max_mib, std::size_t{1}, std::size_t{1} << 20},
            std::tuple{"keep", &output.keep, std::size_t{0}, std::size_t{1000}}}) {
        const YAML::Node value = out[key];
        if (!value) continue;
        const auto number = value.IsScalar() ? whole_number(value.as<std::string>()) : std::nullopt;
        if (!number || *number < least || *number > most) {
          return fail("logging settings " + where(origin, value) + ": \"" + key + "\" must be a whole number from " +
                      std::to_string(least) + " to " + std::to_string(most));
        }
        *field = *number;
      }
    } else {
      return fail("logging settings " + where(origin, out) + ": unknown output kind \"" + kind + "\"");
    }
    settings.outputs.push_back(std::move(output));
  }

  if (const YAML::Node level = root["level"]) {
    auto parsed = level.IsScalar() ? parse_level(level.as<std::string>()) : std::nullopt;
    if (!parsed) return fail("logging settings " + where(origin, level) + ": invalid level");
    settings.root_level = *parsed;
  }

  if (const YAML::Node targets = root["targets"]) {
    if (!targets.IsMap()) return fail("logging settings " + where(origin, targets) + ": \"targets\" must be a mapping");
    for (const auto& rule : targets) {
      auto parsed = rule.second.IsScalar() ? parse_level(rule.second.as<std::string>()) : std::nullopt;
      if (!parsed) return fail("logging settings " + where(origin, rule.second) + ": invalid level");
      settings.targets.push_back({rule.first.as<std::string>(), *parsed});
    }
  }

  if (const YAML::Node pattern = root["pattern"]) {
    if (!pattern.IsScalar()) return fail("logging settings " + where(origin, pattern) + ": \"pattern\" must be text");
    settings.pattern = pattern.as<std::string>();
  }
  return settings;
}

// Makes the missing folders of a log file's path, one level at a time so that
// the error names the folder that could not be made and why. (spdlog would
// make them too, but when it cannot it reports only that the file did not
// open: "No such file or directory".)
std::optional<std::string> make_log_folders(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::filesystem::path made;
  for (const std::filesystem::path& part : folder) {
    made /= part;
    std::error_code ec;
    if (std::filesystem::is_directory(made, ec)) continue;
    std::filesystem::create_directory(made, ec);
    if (ec) return "cannot create folder " + made.string() + ": " + ec.message();
  }
  return std::nullopt;
}

}  // namespace

Expected<LoggingSettings> parse_logging_settings(std::string_view yaml_text, std::string_view origin) {
  try {
    return read_settings(YAML::Load(std::string(yaml_text)), origin);
  } catch (const YAML::Exception& e) {
    return fail("logging settings " + std::string(origin) + ": " + e.what());
  }
}

std::optional<std::string> init_logging(const LoggingSettings& settings) {
  auto logger = std::make_shared<ActiveLogger>();
  try {
    for (const auto& output : settings.outputs) {
      std::shared_ptr<spdlog::sinks::sink> sink;
      if (output.kind == LogOutput::Kind::console) {
        sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
      } else {
        if (auto error = make_log_folders(output.path)) return "logging set-up failed: " + *error;
        // spdlog's error names the file and the system's reason.
        sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(output.path, output.max_mib << 20, output.keep);
      }
      sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(settings.pattern));
      sink->set_level(spdlog::level::trace);
      logger->sinks.push_back(std::move(sink));
    }
  } catch (const spdlog::spdlog_ex& e) {
    return std::string("logging set-up failed: ") + e.what();
  }
  logger->root_level = settings.root_level;
  logger->rules = settings.targets;
  std::stable_sort(logger->rules.begin(), logger->rules.end(),
                   [](const TargetLevel& a, const TargetLevel& b) { return a.prefix.size() > b.prefix.size(); });
  install_logger(std::move(logger));
  return std::nullopt;
}

std::optional<std::string> init_logging_from_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "can't open logging settings file \"" + path + "\"";
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return "can't read logging settings file \"" + path + "\"";
  auto settings = parse_logging_settings(text.str(), path);
  if (!settings) return settings.error();
  return init_logging(*settings);
}

}  // namespace velmoran::log

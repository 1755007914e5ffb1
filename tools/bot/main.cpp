// velmoran-bot: plays many bots against a running server and reports what
// they saw: a summary on standard output, the whole report in JSON.
//   velmoran-bot [--url ws://127.0.0.1:8081] --settings settings --bots N
//                --duration SECONDS --seed S [--report FILE.json]
//                [--accounts FOLDER] [--input-every-tick]
// Without --url the bots play the server of these settings on this machine:
// ws://127.0.0.1:<server.ping_port>. With --input-every-tick each bot sends
// one input per server tick (server.fps), its move and look changing every
// time, as a game client does; without it about ten a second.
// The status is 0 when every bot connected, signed in and spawned, 1 when
// one did not (each such group is named on standard error), 2 for a
// command-line error.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "bot_report.h"
#include "bot_runner.h"
#include "core/argconfig/config_loader.h"
#include "crypto/settings.h"
#include "modules/network/protos/settings.h"

namespace {

constexpr std::string_view kUsage =
    "usage: velmoran-bot [--url ws://HOST:PORT] --settings FOLDER --bots N --duration SECONDS --seed S "
    "[--report FILE.json] [--accounts FOLDER] [--input-every-tick]\n";

template <class T>
std::optional<T> number(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "ws://HOST:PORT" with an optional path after it, which is not used.
bool parse_url(std::string_view url, velmoran::bot::RunPlan& plan) {
  constexpr std::string_view kScheme = "ws://";
  if (!url.starts_with(kScheme)) return false;
  url.remove_prefix(kScheme.size());
  url = url.substr(0, url.find('/'));
  const auto colon = url.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const auto port = number<std::uint16_t>(url.substr(colon + 1));
  if (!port || *port == 0) return false;
  plan.host = std::string(url.substr(0, colon));
  plan.port = *port;
  return true;
}

int usage_error(std::string_view what) {
  std::cerr << "velmoran-bot: " << what << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  bool input_every_tick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (name == "--input-every-tick") {
      input_every_tick = true;
      continue;
    }
    if (!name.starts_with("--") || i + 1 >= argc) return usage_error("bad argument " + name);
    options[name.substr(2)] = argv[++i];
  }
  for (const auto& [name, value] : options) {
    if (name != "url" && name != "settings" && name != "bots" && name != "duration" && name != "seed" &&
        name != "report" && name != "accounts") {
      return usage_error("unknown option --" + name);
    }
  }
  for (const char* required : {"bots", "duration"}) {
    if (!options.contains(required)) return usage_error(std::string("missing --") + required);
  }

  velmoran::bot::RunPlan plan;
  if (options.contains("url") && !parse_url(options["url"], plan)) return usage_error("--url must be ws://HOST:PORT");
  const auto bots = number<int>(options["bots"]);
  const auto duration = number<long>(options["duration"]);
  const auto seed = number<std::uint64_t>(options.contains("seed") ? options["seed"] : "1");
  if (!bots || *bots < 1) return usage_error("--bots must be a positive number");
  if (!duration || *duration < 1) return usage_error("--duration must be a positive number of seconds");
  if (!seed) return usage_error("--seed must be a number");
  plan.bots = *bots;
  plan.duration = std::chrono::seconds(*duration);
  plan.seed = *seed;
  if (options.contains("accounts")) plan.accounts_folder = options["accounts"];

  // The values the server shares with its clients, from the same settings
  // folder and environment overrides the server reads.
  const std::string folder = options.contains("settings") ? options["settings"] : "settings";
  auto config = velmoran::load_configuration_from(folder, std::nullopt, std::nullopt,
                                                  velmoran::process_environment_variables());
  if (!config) {
    std::cerr << "velmoran-bot: can't read the settings in " << folder << ": " << config.error() << "\n";
    return 1;
  }
  auto secret = velmoran::crypto::read_shared_secret(*config);
  auto mask = velmoran::protos::read_frame_mask(*config);
  if (!secret || !mask) {
    std::cerr << "velmoran-bot: " << (!secret ? secret.error() : mask.error()) << "\n";
    return 1;
  }
  if (!options.contains("url")) {
    const auto port = config->get_int("server.ping_port");
    if (!port || *port < 1 || *port > 65535) {
      std::cerr << "velmoran-bot: no --url given and server.ping_port is not a port\n";
      return 1;
    }
    plan.host = "127.0.0.1";
    plan.port = static_cast<std::uint16_t>(*port);
  }
  velmoran::bot::BotSettings settings;
  settings.shared_secret = *secret;
  settings.frame_mask = *mask;
  settings.vk_api_id = config->get_string("server.vk_api_id").value_or(std::string());
  settings.vk_api_secret = config->get_string("server.vk_api_secret").value_or(std::string());
  if (input_every_tick) {
    const auto fps = config->get_int("server.fps");
    if (!fps || *fps < 1 || *fps > 1000) {
      std::cerr << "velmoran-bot: --input-every-tick needs server.fps between 1 and 1000\n";
      return 1;
    }
    velmoran::bot::send_input_every_tick(settings, static_cast<int>(*fps));
  }
  if (settings.vk_api_secret.empty()) {
    std::cerr << "velmoran-bot: server.vk_api_secret is empty: bots without a kept quick key can't sign in\n";
  }

  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  const auto results = velmoran::bot::run_bots(plan, settings, [&](const velmoran::bot::RunProgress& p) {
    // The errors by kind go last, after the counts that scripts read.
    std::string kinds;
    for (const auto& [kind, count] : p.error_kinds) {
      kinds += (kinds.empty() ? " | errors: " : ", ") + kind + " " + std::to_string(count);
    }
    std::fprintf(stderr, "%s[%5.1fs/%lds] connected %d signed in %d spawned %d disconnected %d errors %d frames %llu bytes %llu%s%s",
                 terminal ? "\r" : "", p.elapsed_seconds, static_cast<long>(plan.duration.count()), p.connected,
                 p.signed_in, p.spawned, p.disconnected, p.errors, static_cast<unsigned long long>(p.frames),
                 static_cast<unsigned long long>(p.bytes), kinds.c_str(), terminal ? "   " : "\n");
    std::fflush(stderr);
  });
  if (terminal) std::fputc('\n', stderr);

  std::cout << velmoran::bot::report_summary(plan, results);
  if (options.contains("report")) {
    std::ofstream out(options["report"], std::ios::trunc);
    out << velmoran::bot::report_json(plan, results);
    if (!out) {
      std::cerr << "velmoran-bot: can't write " << options["report"] << "\n";
      return 1;
    }
    std::cout << "report: " << options["report"] << "\n";
  }
  std::cout.flush();
  // A run in which some bot never got to play is a failed run (and so a
  // failed `make bots`), said on standard error after the summary.
  const std::vector<std::string> failures = velmoran::bot::run_failures(plan, results);
  for (const std::string& line : failures) std::cerr << "velmoran-bot: " << line << "\n";
  return failures.empty() ? 0 : 1;
}

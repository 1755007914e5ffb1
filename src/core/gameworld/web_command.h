#pragma once
// The administration commands posted to the web interface (/set_status,
// /request_reboot, /cmd), as the web server hands them to the game, and the
// world resource that holds the commands of one tick for the systems that
// act on them.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmoran::core::web_command {

// Sets (present, non-empty `status`) or clears the server's status text.
struct ServerStatus {
  std::optional<std::string> status;
  std::string secret;
};

// Prepares the server for a restart: every player is saved and the server is
// locked against new spawns.
struct RequestReboot {
  std::string secret;
};

// An administrator command line, words separated by spaces.
struct Cheat {
  std::string command;
  std::string secret;
};

using WebCommand = std::variant<ServerStatus, RequestReboot, Cheat>;

// World resource: the commands that arrived between the two latest runs of
// the web command system, in arrival order. Only that system writes it.
struct WebCommandQueue {
  std::vector<WebCommand> commands;
};

// Whether a command's `posted` secret lets it act: equal to the server's
// secret, compared in time that depends only on the posted length. An empty server
// secret accepts nothing, so a server started without `server.auth_secret`
// takes no commands from outside.
bool web_command_secret_accepted(std::string_view server_secret, std::string_view posted);

}  // namespace velmoran::core::web_command

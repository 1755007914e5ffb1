#pragma once
// The server's start-up sequence, from the command line to the game loop.
#include <optional>
#include <string>

#include "core/argconfig/command_line.h"

namespace velmoran::app {

inline constexpr std::string_view kLogTarget = "velmoran";
inline constexpr std::string_view kDefaultMapName = "standard";

// The map used when none is named: "standard".
std::string default_map_name();

// The map to load: --map (or its environment variable), else default_map_name().
std::string settle_map_name(const CommandLine& command_line);

// "maps/<map>/map.tmx" when it exists.
std::optional<std::string> find_map_file(const std::string& map_name);

// Runs the start-up; returns the process's exit status. Start-up failures
// end the process through panic().
int run_server(int argc, char** argv);

}  // namespace velmoran::app

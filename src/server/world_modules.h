#pragma once
// The feature modules that make up the world (see world_modules.cpp).
#include <string>
#include <string_view>
#include <vector>

#include "core/gameworld/system_registry.h"
#include "core/scripts/context.h"
#include "core/gameworld/world_module.h"
#include "modules/authentication/repository_worker.h"
#include "modules/metricset/components.h"

namespace velmoran::server {

// Where the map groups are read from, relative to the working folder.
inline constexpr std::string_view kGroupDirectory = "./maps/groups/";

// Where the local store of account data lives, relative to the working folder.
inline constexpr std::string_view kStorePath = "./data.sqlite";

// Where the chat log files go, relative to the working folder.
inline constexpr std::string_view kChatLogFolder = "logs";

// Every module of the world, in the order their start-up steps run.
// `metric_set` is the set the web server reads; without one the world gets
// its own.
std::vector<core::gameworld::WorldModule> world_modules(std::string group_directory = std::string(kGroupDirectory),
                                                        std::string store_path = std::string(kStorePath),
                                                        modules::metricset::MetricSetHandle metric_set = {},
                                                        std::string chat_log_folder = std::string(kChatLogFolder),
                                                        modules::authentication::RepositoryHandler repository_handler =
                                                            modules::authentication::handle_repository_request);

// The process-wide script context, its engine built on first use with the
// functions the server gives map and entity scripts.
core::scripts::ScriptContextCell& server_script_context();

// Every module's systems, for the dispatcher.
void register_module_systems(core::gameworld::SystemRegistry& registry);

}  // namespace velmoran::server

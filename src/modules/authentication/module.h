#pragma once
#include <string>
#include <string_view>

#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"
#include "modules/authentication/repository_worker.h"

namespace velmoran::modules::authentication {

// Where the local store lives, relative to the working folder.
inline constexpr std::string_view kLocalStorePath = "./data.sqlite";

void register_systems(core::gameworld::SystemRegistry& registry);

// AuthenticationComponent, BadgeComponent, the authentication system, and the
// module's resources: the user cache, the repository answers of the tick, the
// event channels of logins and analytics, and the repository worker's store
// settings (`server.store_secret` and `server.private_data_secret` are
// required; the store file is `store_path`). `handler` carries out each
// request (the local store's execution unless a test gives another).
core::gameworld::WorldModule world_module(std::string store_path = std::string(kLocalStorePath),
                                          RepositoryHandler handler = handle_repository_request);

}  // namespace velmoran::modules::authentication

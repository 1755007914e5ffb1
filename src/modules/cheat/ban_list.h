#pragma once
// The two operations that change the ban list, by user id. Entries block
// while Time.total is below their end; nothing here logs or kicks, the
// callers do.
#include <string>

#include "modules/admin/components.h"

namespace velmoran::modules::cheat {

// Adds the entry, or replaces the end of an existing one (later or earlier).
void ban_user(admin::BanList& list, std::string user_id, double until);
// Removes the entry when there is one.
void unban_user(admin::BanList& list, const std::string& user_id);

}  // namespace velmoran::modules::cheat

#include <string_view>

#include "core/ecs/world.h"
#include "modules/authentication/repository_queue.h"

namespace velmoran::modules::cheat {

// A ban of `minutes` from now for the user: the entry in the world's list
// and the durable row through the repository (`BanUser`). NaN bans nothing.
// Returns whether a ban was made.
bool ban_and_store(ecs::World& world, authentication::RepositoryBacklog& backlog, const std::string& user_id,
                   double minutes);
// Lifts the user's ban in the list and in the store.
void unban_and_store(ecs::World& world, authentication::RepositoryBacklog& backlog, const std::string& user_id);
// The "[USER][BANNED] Ban player: " line (the user id escaped).
void log_ban(std::string_view user_id, double minutes);

}  // namespace velmoran::modules::cheat

#include "modules/cheat/ban_list.h"

#include <utility>

namespace velmoran::modules::cheat {

void ban_user(admin::BanList& list, std::string user_id, double until) {
  list.until.insert_or_assign(std::move(user_id), until);
}

void unban_user(admin::BanList& list, const std::string& user_id) { list.until.erase(user_id); }

}  // namespace velmoran::modules::cheat

#include <chrono>
#include <cmath>

#include "core/gameworld/resources.h"
#include "modules/authentication/components.h"
#include "modules/cheat/words.h"
#include "utils/log.h"
#include "utils/text.h"

namespace velmoran::modules::cheat {
namespace ban_detail {

double utc_seconds_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void store(ecs::World& world, authentication::RepositoryBacklog& backlog, authentication::request::BanUser request) {
  const auto* channel = world.try_fetch<authentication::RepositoryChannel>();
  if (channel == nullptr) return;
  (void)backlog.send(channel->sender, std::move(request));
}

}  // namespace ban_detail
using namespace ban_detail;

bool ban_and_store(ecs::World& world, authentication::RepositoryBacklog& backlog, const std::string& user_id,
                   double minutes) {
  if (std::isnan(minutes)) return false;
  const double seconds = minutes * 60.0;
  ban_user(world.fetch_mut<admin::BanList>(), user_id, world.fetch<core::gameworld::Time>().total + seconds);
  store(world, backlog, authentication::request::BanUser{user_id, utc_seconds_now() + seconds, false});
  return true;
}

void unban_and_store(ecs::World& world, authentication::RepositoryBacklog& backlog, const std::string& user_id) {
  unban_user(world.fetch_mut<admin::BanList>(), user_id);
  store(world, backlog, authentication::request::BanUser{user_id, 0.0, true});
}

void log_ban(std::string_view user_id, double minutes) {
  std::string id;
  append_debug_escaped(id, user_id);
  VLOG_INFO("velmoran::modules::cheat", "[USER][BANNED] Ban player: {} for {}m", id, plain_number(minutes * 60.0));
}

}  // namespace velmoran::modules::cheat

// The posts of the authentication service (through the web server): a
// signed-in user for a waiting login, the repeat of a sent request, and the
// kick of a user, which holds for ten seconds.
#include <cstdio>
#include <string>
#include <utility>

#include "core/ecs/join.h"
#include "modules/authentication/post_secrets.h"
#include "modules/authentication/systems/auth.h"
#include "utils/log.h"

namespace velmoran::modules::authentication {
namespace {

constexpr auto kWebKickTime = std::chrono::seconds(10);

std::string_view command_name(const AuthPostCommand& command) {
  static constexpr std::string_view kNames[] = {"Repeat", "Proceed", "Kick"};
  return kNames[command.index()];
}

}  // namespace

void AuthSystem::handle_posts(ecs::World& world, AuthClock::time_point now) {
  while (true) {
    auto received = post_receiver_.try_recv();
    if (!received.has_item()) return;
    handle_post(world, std::move(*received.item), now);
  }
}

void AuthSystem::handle_post(ecs::World& world, AuthPost post, AuthClock::time_point now) {
  std::fputs("AuthSystem: Received post, processing...\n", stdout);
  const std::string& key = world.fetch<SecretAuthKey>().secret;
  if (!auth_post_accepted(key, post)) {
    // Neither the secret nor the token or user record goes into the log.
    VLOG_WARN(kAuthLogTarget, "[AUTH] Post request with wrong secret: {}", command_name(post.command));
    return;
  }

  if (auto* proceed = std::get_if<post::Proceed>(&post.command)) {
    const auto found = pending_by_token_.find(proceed->request_token);
    if (found == pending_by_token_.end() || !std::holds_alternative<pending::PrepareNormal>(found->second.kind)) return;
    const ecs::Entity entity = found->second.entity;
    pending_by_token_.erase(found);
    pending_by_entity_.erase(entity.index);
    // An unreadable record consumes the waiting login: the client asks again.
    auto user = AuthenticatorUserData::from_json(proceed->user);
    if (!user) return;
    const auto* network = world.read<network::NetworkComponent>().get(entity);
    const std::uint8_t client_kind = network != nullptr ? network->client_kind : 0;
    send_or_stop(world, pending::Normal{std::move(user).value(), client_kind}, entity, now);
  } else if (auto* repeat = std::get_if<post::Repeat>(&post.command)) {
    const auto found = pending_by_token_.find(repeat->request_token);
    if (found == pending_by_token_.end() || std::holds_alternative<pending::PrepareNormal>(found->second.kind)) return;
    PendingAuthRequest entry = std::move(found->second);
    pending_by_token_.erase(found);
    pending_by_entity_.erase(entry.entity.index);
    // A repeat that can't be sent is lost without stopping the server.
    (void)send_repository_request(world, entry.kind, entry.entity, now);
  } else if (auto* kick = std::get_if<post::Kick>(&post.command)) {
    // Keyed by the user id, so a posted user record kicks its user too.
    kick_list_.insert_or_assign(posted_user_id(kick->user), now + kWebKickTime);
  }
}

void AuthSystem::apply_web_kicks(ecs::World& world) {
  if (kick_list_.empty()) return;
  auto& kicks = world.fetch_mut<ecs::EventChannel<network::KickEvent>>();
  ecs::join(world.entities(), world.read<AuthenticationComponent>())
      .each([&](ecs::Entity entity, const AuthenticationComponent& auth) {
        if (!kick_list_.contains(auth.user_id)) return;
        VLOG_INFO(kAuthLogTarget, "{} kicked due to web request", auth.user_id);
        kicks.write(network::kick(entity, std::string(kSameUserKickReason)));
      });
}

}  // namespace velmoran::modules::authentication

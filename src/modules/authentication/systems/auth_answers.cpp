// The repository's answers to the authentication requests: a success makes
// the entity a known user; a failure closes the pending login.
#include <string>
#include <utility>

#include "core/ecs/join.h"
#include "entities/kinds.h"
#include "modules/authentication/badges.h"
#include "modules/authentication/systems/auth.h"
#include "modules/authentication/user_cache.h"
#include "modules/gameevents/components.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/main.msg.h"
#include "utils/log.h"

namespace velmoran::modules::authentication {
namespace {

using network::NetworkComponent;

// Failure kinds that close the pending login even for an entity that is gone.
bool closes_for_good(std::uint8_t kind) { return kind == 2 || kind == 3; }

// The badges that only a content creator's own channel may show.
bool is_creator_badge(BadgeKind badge) { return badge == 2 || badge == 7 || badge == 8 || badge == 9; }

const char* flag(bool value) { return value ? "true" : "false"; }

bool is_player(const ecs::World& world, ecs::Entity entity) {
  const auto* type = world.read<entities::EntityTypeComponent>().get(entity);
  return type != nullptr && type->kind == entities::EntityType::Player;
}

// A paying user's premium lasts at least as long as the running Premium events.
void extend_premium(const ecs::World& world, backend::UserData& user) {
  const auto* events = world.try_fetch<gameevents::EventManager>();
  if (!user.is_paying || events == nullptr || !gameevents::is_game_event_active(*events, "Premium")) return;
  for (const auto& [id, event] : events->active) {
    if (event.kind.type != gameevents::GameEventKind::Type::Premium) continue;
    const backend::UtcTime finish = backend::to_utc_time(event.finish_time);
    if (finish > user.premium_expire_date) user.premium_expire_date = finish;
  }
}

}  // namespace

void AuthSystem::apply_answers(ecs::World& world) {
  for (const RepositoryResponse& answer : world.fetch<ResponseQueue>().answers) {
    const auto* authenticated = std::get_if<response::Authenticated>(&answer);
    if (authenticated == nullptr) continue;
    apply_answer(world, authenticated->uid, authenticated->entity, auth_answer_result(authenticated->account));
  }
}

void AuthSystem::apply_answer(ecs::World& world, const std::string& token, ecs::Entity entity,
                              AuthAnswerResult result) {
  if (const auto* failure = std::get_if<AuthFailure>(&result); failure && closes_for_good(failure->kind)) {
    (void)take_pending_by_token(token, entity);
    return;
  }
  auto& networks = world.write<NetworkComponent>();
  if (!world.is_alive(entity) || !networks.contains(entity)) return;  // left to expire
  if (const auto* failure = std::get_if<AuthFailure>(&result)) {
    if (failure->kind != 1) return;
    const auto entry = take_pending_by_token(token, entity);
    const auto* quick = entry ? std::get_if<pending::Quick>(&entry->kind) : nullptr;
    if (quick != nullptr && !quick->force) {
      // The quick key is not known: the client falls back to the ordinary login.
      protos::ResponseAuthenticationData answer;
      answer.mode = "quick";
      network::queue_message(*networks.get_mut(entity), std::move(answer));
    }
    return;
  }

  backend::UserData user = std::get<backend::UserData>(std::move(result));
  (void)take_pending_by_token(token, entity);
  auto& authentications = world.write<AuthenticationComponent>();
  if (authentications.contains(entity)) return;  // already a known user

  if (is_player(world, entity)) {
    // A banned user who spawned as a guest and signs in afterwards leaves as
    // a banned spawn would never have come in.
    const auto* bans = world.try_fetch<admin::BanList>();
    if (bans != nullptr && bans->is_banned(user.id, world.fetch<core::gameworld::Time>().total)) {
      VLOG_INFO(kAuthLogTarget, "{} is banned: kicked at sign-in", user.id);
      world.fetch_mut<ecs::EventChannel<network::KickEvent>>().write(network::kick(entity, "Banned by Administrator"));
      return;
    }
    VLOG_INFO(kAuthLogTarget, "{} player authorized", user.id);
    auto& kicks = world.fetch_mut<ecs::EventChannel<network::KickEvent>>();
    ecs::join(world.entities(), std::as_const(authentications))
        .each([&](ecs::Entity other, const AuthenticationComponent& auth) {
          if (other == entity || auth.user_id != user.id || !is_player(world, other)) return;
          VLOG_INFO(kAuthLogTarget, "{} kicked because authorized on this server too.", user.id);
          kicks.write(network::kick(other, std::string(kSameUserKickReason)));
        });
  }

  extend_premium(world, user);
  auth_cache_insert(world.fetch_mut<AuthCache>(), user, entity);
  (void)authentications.insert(entity, AuthenticationComponent{user.id});
  VLOG_INFO(kAuthLogTarget, "[AUTH] Insert: {} = {}", entity, user.id);

  const auto* name = world.read<teams::NameComponent>().get(entity);
  const std::vector<BadgeKind> badges =
      filter_badges(user.badges, name != nullptr ? std::string_view(name->name.value) : std::string_view(),
                    user.youtube_channel_names);
  auto holds = [&](auto&& test) {
    for (const BadgeKind badge : badges) {
      if (test(badge)) return true;
    }
    return false;
  };
  auto& analytics = world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>();
  accounts::AnalyticsEvent properties{entity, std::nullopt, {}};
  properties.properties = {
      {"user_id", user.id},
      {"is_paying", flag(user.is_paying)},
      {"is_youtuber", flag(holds(is_creator_badge))},
      {"is_developer", flag(holds([](BadgeKind b) { return b == 0; }))},
      {"is_friend", flag(holds([](BadgeKind b) { return b == 5; }))},
      {"is_cup", flag(holds([](BadgeKind b) { return b >= 10 && b <= 13; }))},
  };
  analytics.write(std::move(properties));

  BadgeComponent badge_component;
  badge_component.badges.set(badges);
  (void)world.write<BadgeComponent>().insert(entity, std::move(badge_component));

  NetworkComponent& network = *networks.get_mut(entity);
  protos::Authorized authorized;
  authorized.data = user.to_json();
  authorized.uid = user.id;
  network::queue_message(network, std::move(authorized));
  world.fetch_mut<ecs::EventChannel<AuthorizedEvent>>().write(AuthorizedEvent{entity});

  protos::UnlockItems items;
  items.items = user.unlocked_recipes;
  items.is_notify = false;
  network::queue_message(network, std::move(items));
  protos::UnlockBuildings buildings;
  buildings.buildings = user.unlocked_buildings;
  buildings.is_notify = false;
  network::queue_message(network, std::move(buildings));
  protos::UnlockSkins skins;
  skins.skins = user.unlocked_skins;
  network::queue_message(network, std::move(skins));
  protos::UnlockItemSkins item_skins;
  item_skins.items = item_skin_list(user.unlocked_item_skins);
  network::queue_message(network, std::move(item_skins));

  analytics.write(accounts::AnalyticsEvent{entity, std::string("player_authorized"), {}});
}

}  // namespace velmoran::modules::authentication

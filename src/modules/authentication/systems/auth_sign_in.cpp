// The sign-in messages of clients that are not authenticated yet: the login
// request and the direct sign-ins (quick key, Steam, VK, Yandex), each held
// to the connection's authentication window.
#include <string>
#include <utility>
#include <vector>

#include "backend_client/utc_time.h"
#include "core/ecs/join.h"
#include "modules/authentication/digests.h"
#include "utils/base64.h"
#include "modules/authentication/systems/auth.h"
#include "modules/authentication/systems/auth_tick.h"
#include "modules/network/protos/auth.msg.h"

namespace velmoran::modules::authentication {
namespace {

using network::NetworkComponent;

// Longest quick key taken, in bytes.
constexpr std::size_t kMaxQuickKeyBytes = 127;

bool is_sign_in(const protos::AnyMessage& message) {
  switch (message.type) {
    case protos::RequestAuthenticationData::kMessageType:
    case protos::RequestKeyAuthentication::kMessageType:
    case protos::SteamAuthentication::kMessageType:
    case protos::VKIFrameAuthentication::kMessageType:
    case protos::YandexAuthentication::kMessageType:
      return true;
    default:
      return false;
  }
}

// The three kinds that a full window counts as refused.
bool counts_when_full(const protos::AnyMessage& message) {
  return message.type == protos::RequestAuthenticationData::kMessageType ||
         message.type == protos::RequestKeyAuthentication::kMessageType ||
         message.type == protos::VKIFrameAuthentication::kMessageType;
}

bool window_full(const network::RequestWindow& window) { return window.expiries.size() >= window.limit; }

// The last message of kind T received this tick when the window takes it;
// the earlier ones, and the last one when the window is full, are counted
// as refused.
template <class T>
const T* admit_last(NetworkComponent& network, double total) {
  const T* last = nullptr;
  std::uint64_t count = 0;
  for (const protos::AnyMessage& message : network.received) {
    if (const T* typed = message.as<T>()) {
      last = typed;
      ++count;
    }
  }
  if (last == nullptr) return nullptr;
  network::RequestWindow& window = network.request_limits.auth;
  window.refused += count - 1;
  if (!window.admit(total)) return nullptr;
  return last;
}

}  // namespace

std::string vk_auth_key(std::string_view api_id, std::string_view viewer_id, std::string_view api_secret) {
  std::string text(api_id);
  text += '_';
  text += viewer_id;
  text += '_';
  text += api_secret;
  return md5_hex(text);
}

std::optional<std::string> yandex_signed_data(std::string_view signature, std::string_view secret) {
  const auto dot = signature.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view sign = signature.substr(0, dot);
  const std::string_view data = signature.substr(dot + 1);
  if (data.find('.') != std::string_view::npos) return std::nullopt;  // exactly two parts
  auto decoded = base64_decode_canonical(data);
  if (!decoded || !is_valid_utf8(*decoded)) return std::nullopt;
  const auto mac = hmac_sha256(secret, *decoded);
  const std::string expected =
      base64_encode(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
  if (!equal_constant_time(sign, expected)) return std::nullopt;
  return decoded;
}

void AuthSystem::handle_client_messages(ecs::World& world, AuthClock::time_point now) {
  Tick tick{world, now, world.fetch<core::gameworld::Time>().total};
  auto& networks = world.write<NetworkComponent>();
  // Looked at read-only first: most connections send no sign-in in a tick,
  // and a mutable visit would mark every one of them as changed.
  std::vector<ecs::Entity> signing_in;
  ecs::join(world.entities(), std::as_const(networks), ecs::without(world.read<AuthenticationComponent>()))
      .each([&](ecs::Entity entity, const NetworkComponent& network) {
        for (const protos::AnyMessage& message : network.received) {
          if (is_sign_in(message)) {
            signing_in.push_back(entity);
            return;
          }
        }
      });
  for (const ecs::Entity entity : signing_in) {
    if (NetworkComponent* network = networks.get_mut(entity)) handle_connection(tick, entity, *network);
  }
}

void AuthSystem::handle_connection(Tick& tick, ecs::Entity entity, NetworkComponent& network) {
  network::RequestWindow& window = network.request_limits.auth;
  if (window_full(window)) {
    for (const protos::AnyMessage& message : network.received) {
      if (counts_when_full(message)) ++window.refused;
    }
    return;
  }
  if (const auto* m = admit_last<protos::RequestAuthenticationData>(network, tick.total)) {
    handle_login_request(tick, entity, network, m->mode);
  }
  if (const auto* m = admit_last<protos::RequestKeyAuthentication>(network, tick.total)) {
    handle_quick_key(tick, entity, network, m->qkey, m->force);
  }
  if (const auto* m = admit_last<protos::SteamAuthentication>(network, tick.total)) {
    handle_steam(tick, entity, network, m->ticket);
  }
  if (const auto* m = admit_last<protos::VKIFrameAuthentication>(network, tick.total)) {
    handle_vk(tick, entity, network, m->auth_key, m->viewer_id, m->display_name, m->email);
  }
  if (const auto* m = admit_last<protos::YandexAuthentication>(network, tick.total)) {
    handle_yandex(tick, entity, network, m->signature, m->id, m->name);
  }
}

void AuthSystem::handle_quick_key(Tick& tick, ecs::Entity entity, NetworkComponent& network, const std::string& key,
                                  bool force) {
  if (key.size() > kMaxQuickKeyBytes) return;
  send_or_stop(tick.world, pending::Quick{key, force, network.client_kind}, entity, tick.now);
}

void AuthSystem::handle_steam(Tick& tick, ecs::Entity entity, NetworkComponent& network,
                              const std::vector<std::uint8_t>& ticket) {
  std::string hex =
      hex_lower(std::string_view(reinterpret_cast<const char*>(ticket.data()), ticket.size()));
  send_or_stop(tick.world, pending::Steam{std::move(hex), network.client_kind}, entity, tick.now);
}

void AuthSystem::handle_vk(Tick& tick, ecs::Entity entity, NetworkComponent& network, const std::string& auth_key,
                           const std::string& viewer_id, const std::string& display_name, const std::string& email) {
  // Without the application's secret anyone could compute the key.
  if (settings_.vk_api_secret.empty()) return;
  if (!equal_constant_time(auth_key, vk_auth_key(settings_.vk_api_id, viewer_id, settings_.vk_api_secret))) return;
  AuthenticatorUserData user;
  user.id = "vkontakte:" + viewer_id;
  user.provider = "vkontakte";
  user.name = display_name;
  user.email = email;
  user.provider_profile = "{}";
  user.community_subscription_expire_date = backend::utc_now();
  user.premium_expire_date = backend::utc_now();
  send_or_stop(tick.world, pending::Normal{std::move(user), network.client_kind}, entity, tick.now);
}

void AuthSystem::handle_yandex(Tick& tick, ecs::Entity entity, NetworkComponent& network,
                               const std::string& signature, const std::string& id, const std::string& user_name) {
  // Without the platform secret anyone could sign the data.
  if (settings_.yandex_secret.empty()) return;
  const auto data = yandex_signed_data(signature, settings_.yandex_secret);
  if (!data) return;
  // The signed data must name this very player, written exactly so.
  if (data->find("\"uniqueID\":\"" + id + "\"") == std::string::npos) return;
  AuthenticatorUserData user;
  user.id = id;
  user.provider = "yandex";
  user.name = user_name;
  user.provider_profile = "{}";
  user.community_subscription_expire_date = backend::utc_now();
  user.premium_expire_date = backend::utc_now();
  send_or_stop(tick.world, pending::Normal{std::move(user), network.client_kind}, entity, tick.now);
}

}  // namespace velmoran::modules::authentication

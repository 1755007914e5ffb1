#pragma once
// The authentication system: turns a connected client into a known user.
//
// It owns the table of logins under way (each filed under a fresh request
// token and indexed by the player's entity), answers a client's login request
// with the address of the authentication service, takes the service's posts
// from the web server, checks the direct sign-ins (quick key, Steam, VK,
// Yandex), sends the repository requests that look the user up and applies
// their answers: user cache, `AuthenticationComponent`, badges, `Authorized`
// and the unlock lists, `AuthorizedEvent`, analytics and the kick of older
// sessions of the same user. It also pings the repository worker once per
// second of game time and charts the round trip.
//
// auth.cpp: state, tick order, pending table, login request, repository
// requests, ping; auth_posts.cpp: the service's posts and the web kick list;
// auth_sign_in.cpp: the direct sign-ins; auth_answers.cpp: the answers.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "async_runtime/channel.h"
#include "backend_client/user_data.h"
#include "core/argconfig/config.h"
#include "core/argconfig/server_settings.h"
#include "core/ecs/bitset.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/charts.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/termination.h"
#include "entities/components.h"
#include "modules/gameevents/components.h"
#include "modules/accounts/components.h"
#include "modules/admin/components.h"
#include "modules/authentication/authenticator_user_data.h"
#include "modules/authentication/components.h"
#include "modules/authentication/post_secrets.h"
#include "modules/authentication/repository_worker.h"
#include "modules/network/components.h"
#include "modules/network/server_info.h"
#include "modules/teams/components.h"

namespace velmoran::modules::authentication {

inline constexpr std::string_view kAuthLogTarget = "velmoran::modules::authentication::authentication";
// The stop of the program when the repository worker is gone.
inline constexpr std::string_view kAuthSystemBroken = "Something goes wrong with auth system.";
// The kick reason of a session thrown off by a newer login or a web kick.
inline constexpr std::string_view kSameUserKickReason = "Enter on this server in player state.";

using AuthClock = std::chrono::steady_clock;

// What a pending login asks the repository for.
namespace pending {
// Waits for the authentication service's post; nothing sent yet.
struct PrepareNormal {};
// A signed-in identity (web post, VK or Yandex): `Authenticate`.
struct Normal {
  AuthenticatorUserData user;
  std::uint8_t client_kind = 0;
};
// A quick key kept by the client: `QuickAuthenticate`.
struct Quick {
  std::string key;
  bool force = false;
  std::uint8_t client_kind = 0;
};
// A Steam ticket as lower-case hexadecimal text: `SteamAuthenticate`.
struct Steam {
  std::string ticket;
  std::uint8_t client_kind = 0;
};
}  // namespace pending

using PendingRequestKind = std::variant<pending::PrepareNormal, pending::Normal, pending::Quick, pending::Steam>;

struct PendingAuthRequest {
  PendingRequestKind kind;
  AuthClock::time_point created_at;
  ecs::Entity entity;
};

// The result of an authentication answer: the account, or one of the
// failure kinds 0 to 3 (the local store only ever gives kind 2).
struct AuthFailure {
  std::uint8_t kind = 0;
};
using AuthAnswerResult = std::variant<backend::UserData, AuthFailure>;

// The store's outcome as an answer result: done gives the account; empty and
// failed both give failure kind 2.
AuthAnswerResult auth_answer_result(const Outcome<backend::UserData>& account);

// The system's settings, read once when the dispatcher builds it.
struct AuthSettings {
  std::string auth_url;       // `server.auth_url`: base of the login address
  std::string vk_api_id;      // `server.vk_api_id`
  std::string vk_api_secret;  // `server.vk_api_secret`: VK sign-in is off while empty
  std::string yandex_secret;  // `server.yandex_secret`: Yandex sign-in is off while empty
  // The monotonic clock of the pending table and the kick list.
  std::function<AuthClock::time_point()> clock = [] { return AuthClock::now(); };
};

// The four keys with the configuration getter; a missing key is an empty text.
AuthSettings read_auth_settings(const Config& config);

// World resource put in by the module's set-up step: how the system's set-up
// starts the repository worker (store, chart and request handler).
struct RepositoryWorkerLaunch {
  RepositoryWorkerOptions options;
};

// World resource put in by the system's set-up once the store file is open:
// the worker offers the store's `secret_key` row (a key derivation) while the
// start-up goes on with the map, and the start-up waits for it before the
// first tick (await_repository_store).
struct RepositoryStoreOpening {
  std::shared_ptr<const RepositoryWorker> worker;
  std::string path;
};

// Waits until the worker's store is open: nothing, or the start-up error
// "Can't open the local store "<path>": <error>" (the same as when the file
// itself cannot be opened).
std::optional<std::string> await_repository_store(const RepositoryStoreOpening& opening);

// "https://<host>:<port>" (or http) with "/by-key/<key>" when the server has
// a key: the address under which the authentication service reaches this
// server's web interface.
std::string auth_by_key_url(const network::ServerInfo& info, std::string_view scheme);

// 40 characters drawn uniformly from A-Z, a-z, 0-9 with a cryptographic generator.
std::string new_request_token();

// The game time as the shortest decimal that reads back as the same double,
// without exponent.
std::string ping_text(double total);

// The round trip in milliseconds of a ping that carried `text`, saturated to
// 32 bits (not-a-number gives 0); nothing when the text is not a number.
std::optional<std::int32_t> ping_latency_ms(std::string_view text, double total);

// Digests of the direct sign-ins.
// VK: md5hex("<app id>_<viewer id>_<app secret>").
std::string vk_auth_key(std::string_view api_id, std::string_view viewer_id, std::string_view api_secret);
// Yandex: the signed player data of "<sign>.<base64 data>" when the
// signature matches the data under `secret`; nothing otherwise.
std::optional<std::string> yandex_signed_data(std::string_view signature, std::string_view secret);

class AuthSystem {
 public:
  static constexpr std::string_view name = "auth";
  static constexpr std::string_view timer_name = "AuthSystem";
  using Reads = ecs::Types<entities::EntityTypeComponent, teams::NameComponent, SecretAuthKey, gameevents::EventManager,
                           core::gameworld::Time, network::SharedServerInfo, core::gameworld::AuthChart>;
  using Writes = ecs::Types<network::NetworkComponent, AuthenticationComponent, BadgeComponent, AuthCache, admin::BanList,
                            ResponseQueue, RepositoryChannel, ecs::EventChannel<AuthorizedEvent>,
                            ecs::EventChannel<accounts::AnalyticsEvent>, ecs::EventChannel<network::KickEvent>,
                            core::gameworld::PerfStatistics>;

  explicit AuthSystem(const Config& config);
  explicit AuthSystem(AuthSettings settings);

  // Starts the repository worker (a store that can't be opened stops the
  // program), puts `RepositoryChannel` in, registers the reader of removed
  // connections, takes the post channel's receiver and registers a
  // termination step that stops the worker.
  void setup(ecs::World& world);
  void run(ecs::World& world);

  // The pending table.
  std::string register_pending_request(ecs::Entity entity, PendingAuthRequest request);
  std::optional<std::pair<std::string, PendingAuthRequest>> take_pending_by_entity(std::uint32_t index);
  // Only an entry of this very entity (generation included) that has sent its request.
  std::optional<PendingAuthRequest> take_pending_by_token(const std::string& token, ecs::Entity entity);
  // Drops pending entries 120 seconds old or older, and kick list entries whose time is up.
  void expire(AuthClock::time_point now);

  // One post of the authentication service.
  void handle_post(ecs::World& world, AuthPost post, AuthClock::time_point now);
  // One authentication answer.
  void apply_answer(ecs::World& world, const std::string& token, ecs::Entity entity, AuthAnswerResult result);

  const std::unordered_map<std::uint32_t, std::string>& pending_by_entity() const { return pending_by_entity_; }
  const std::unordered_map<std::string, PendingAuthRequest>& pending_by_token() const { return pending_by_token_; }
  const std::unordered_map<std::string, AuthClock::time_point>& kick_list() const { return kick_list_; }

 private:
  struct Tick;

  void drop_disconnected(ecs::World& world);
  void refresh_answers(ecs::World& world);
  void handle_posts(ecs::World& world, AuthClock::time_point now);
  void handle_client_messages(ecs::World& world, AuthClock::time_point now);
  void handle_connection(Tick& tick, ecs::Entity entity, network::NetworkComponent& network);
  void handle_login_request(Tick& tick, ecs::Entity entity, network::NetworkComponent& network,
                            const std::string& mode);
  void handle_quick_key(Tick& tick, ecs::Entity entity, network::NetworkComponent& network,
                        const std::string& key, bool force);
  void handle_steam(Tick& tick, ecs::Entity entity, network::NetworkComponent& network,
                    const std::vector<std::uint8_t>& ticket);
  void handle_vk(Tick& tick, ecs::Entity entity, network::NetworkComponent& network, const std::string& auth_key,
                 const std::string& viewer_id, const std::string& display_name, const std::string& email);
  void handle_yandex(Tick& tick, ecs::Entity entity, network::NetworkComponent& network,
                     const std::string& signature, const std::string& id, const std::string& user_name);
  void apply_answers(ecs::World& world);
  void apply_web_kicks(ecs::World& world);
  void ping(ecs::World& world);
  void chart_pings(ecs::World& world);
  void take_stored_bans(ecs::World& world);

  // Files the request under a new token and sends it to the repository. A
  // full queue refuses the login (the new entry is taken back); the result
  // tells whether the worker is gone.
  SendStatus send_repository_request(ecs::World& world, const PendingRequestKind& kind, ecs::Entity entity,
                                     AuthClock::time_point now);
  // The same, stopping the program when the worker is gone.
  void send_or_stop(ecs::World& world, const PendingRequestKind& kind, ecs::Entity entity,
                    AuthClock::time_point now);

  AuthSettings settings_;
  std::optional<ecs::ReaderId> connection_reader_;
  ecs::BitSet removed_entities_;
  std::unordered_map<std::uint32_t, std::string> pending_by_entity_;
  std::unordered_map<std::string, PendingAuthRequest> pending_by_token_;
  async::Receiver<AuthPost> post_receiver_;
  std::unordered_map<std::string, AuthClock::time_point> kick_list_;
  double ping_countdown_ = 0.0;
  std::shared_ptr<RepositoryWorker> worker_;
  std::optional<AuthClock::time_point> last_full_warning_;
  // The session ends' requests a full queue refused.
  RepositoryBacklog session_requests_;
};

}  // namespace velmoran::modules::authentication

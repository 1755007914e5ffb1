#include "modules/authentication/systems/auth.h"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/authentication/systems/auth_tick.h"
#include "modules/authentication/user_cache.h"
#include "modules/network/protos/auth.msg.h"
#include "utils/log.h"
#include "utils/panic.h"

namespace velmoran::modules::authentication {
namespace {

using core::gameworld::AuthChart;
using core::gameworld::Time;
using network::NetworkComponent;

constexpr std::size_t kTokenLength = 40;
constexpr std::string_view kTokenAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A pending login is dropped on the first run at which it is this old.
constexpr auto kPendingLifetime = std::chrono::seconds(120);
constexpr double kPingInterval = 1.0;

// Draws of 32 bits, refilled from the cryptographic generator in batches
// (each call of the generator checks the process id, a system call, so a
// busy tick wants few calls).
class TokenDraws {
 public:
  std::uint32_t next() {
    if (used_ == draws_.size()) {
      if (RAND_bytes(reinterpret_cast<unsigned char*>(draws_.data()), int(sizeof(draws_))) != 1) {
        panic("The system's random generator failed");
      }
      used_ = 0;
    }
    return draws_[used_++];
  }

 private:
  std::array<std::uint32_t, 4096> draws_{};
  std::size_t used_ = 4096;
};

const network::ServerInfo& server_info_of(const ecs::World& world) {
  static const network::ServerInfo kNone;
  const auto* shared = world.try_fetch<network::SharedServerInfo>();
  return shared != nullptr && shared->info != nullptr ? *shared->info : kNone;
}

std::string store_failure(const std::string& path, const std::string& error) {
  return fmt::format("Can't open the local store \"{}\": {}", path, error);
}

}  // namespace

AuthAnswerResult auth_answer_result(const Outcome<backend::UserData>& account) {
  if (account.is_done()) return account.value;
  return AuthFailure{2};
}

AuthSettings read_auth_settings(const Config& config) {
  AuthSettings settings;
  settings.auth_url = config.get_string("server.auth_url").value_or(std::string());
  settings.vk_api_id = config.get_string("server.vk_api_id").value_or(std::string());
  settings.vk_api_secret = config.get_string("server.vk_api_secret").value_or(std::string());
  settings.yandex_secret = config.get_string("server.yandex_secret").value_or(std::string());
  return settings;
}

std::string auth_by_key_url(const network::ServerInfo& info, std::string_view scheme) {
  // The web interface's ports: the authentication service posts back there.
  std::string url = scheme == "https" ? fmt::format("https://{}:{}", info.secure_host, info.ssl_ping_port)
                                      : fmt::format("http://{}:{}", info.ip, info.ping_port);
  if (info.peer_key) url += fmt::format("/by-key/{}", *info.peer_key);
  return url;
}

std::string new_request_token() {
  thread_local TokenDraws draws;
  // The largest multiple of 62 below 2^32: draws at or above it are thrown
  // away so that every character is equally likely.
  constexpr std::uint64_t kAlphabet = kTokenAlphabet.size();
  constexpr std::uint64_t kLimit = (std::uint64_t(1) << 32) / kAlphabet * kAlphabet;
  std::string token;
  token.reserve(kTokenLength);
  while (token.size() < kTokenLength) {
    const std::uint32_t draw = draws.next();
    if (draw >= kLimit) continue;
    token.push_back(kTokenAlphabet[draw % kAlphabet]);
  }
  return token;
}

std::string ping_text(double total) {
  std::array<char, 400> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), total, std::chars_format::fixed);
  if (error != std::errc()) return fmt::format("{}", total);
  return std::string(buffer.data(), end);
}

std::optional<std::int32_t> ping_latency_ms(std::string_view text, double total) {
  double sent = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), sent);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  const double ms = (total - sent) * 1000.0;
  if (std::isnan(ms)) return 0;
  if (ms >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (ms <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(ms);
}

std::optional<std::string> await_repository_store(const RepositoryStoreOpening& opening) {
  if (!opening.worker) return std::nullopt;
  auto error = opening.worker->wait_until_open();
  if (!error) return std::nullopt;
  return store_failure(opening.path, *error);
}

AuthSystem::AuthSystem(const Config& config) : AuthSystem(read_auth_settings(config)) {}

AuthSystem::AuthSystem(AuthSettings settings) : settings_(std::move(settings)) {}

void AuthSystem::setup(ecs::World& world) {
  const auto* launch = world.try_fetch<RepositoryWorkerLaunch>();
  if (launch == nullptr) panic("The repository worker has no store settings: the authentication module was not set up");
  RepositoryWorkerOptions options = launch->options;
  if (const auto* chart = world.try_fetch<AuthChart>()) options.chart = chart->chart;
  const std::string path = options.store.path;
  auto started = RepositoryWorker::start_opening(std::move(options));
  if (!started) panic(store_failure(path, started.error()));
  worker_ = std::shared_ptr<RepositoryWorker>(std::move(started).value());
  world.insert_resource(RepositoryStoreOpening{worker_, path});
  world.insert_resource(RepositoryChannel{worker_->sender()});

  auto& networks = world.write<NetworkComponent>();
  if (connection_reader_) networks.unregister_reader(*connection_reader_);
  connection_reader_ = networks.register_reader();

  if (auto* posts = world.try_fetch_mut<AuthPostChannel>()) post_receiver_ = std::move(posts->receiver);
  if (auto* steps = world.try_fetch_mut<core::gameworld::TerminationSteps>()) {
    // Lets the queued requests finish (for at most the drain limit) before the process ends.
    steps->steps.push_back([worker = worker_] { worker->stop(); });
  }
}

void AuthSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    drop_disconnected(world);
    const AuthClock::time_point now = settings_.clock();
    expire(now);
    refresh_answers(world);
    take_stored_bans(world);
    handle_posts(world, now);
    handle_client_messages(world, now);
    apply_answers(world);
    apply_web_kicks(world);
    finish_timed_out_sessions(world.fetch_mut<AuthCache>(), world.entities(), world.fetch<Time>().delta,
                              session_requests_, world.fetch<RepositoryChannel>().sender);
    ping(world);
    chart_pings(world);
  });
}

std::string AuthSystem::register_pending_request(ecs::Entity entity, PendingAuthRequest request) {
  std::string token = new_request_token();
  pending_by_entity_[entity.index] = token;
  pending_by_token_.insert_or_assign(token, std::move(request));
  return token;
}

std::optional<std::pair<std::string, PendingAuthRequest>> AuthSystem::take_pending_by_entity(std::uint32_t index) {
  const auto by_entity = pending_by_entity_.find(index);
  if (by_entity == pending_by_entity_.end()) return std::nullopt;
  std::string token = std::move(by_entity->second);
  pending_by_entity_.erase(by_entity);
  const auto by_token = pending_by_token_.find(token);
  if (by_token == pending_by_token_.end()) return std::nullopt;
  std::pair<std::string, PendingAuthRequest> taken{std::move(token), std::move(by_token->second)};
  pending_by_token_.erase(by_token);
  return taken;
}

std::optional<PendingAuthRequest> AuthSystem::take_pending_by_token(const std::string& token, ecs::Entity entity) {
  const auto found = pending_by_token_.find(token);
  if (found == pending_by_token_.end()) return std::nullopt;
  if (found->second.entity != entity) return std::nullopt;
  if (std::holds_alternative<pending::PrepareNormal>(found->second.kind)) return std::nullopt;
  PendingAuthRequest taken = std::move(found->second);
  pending_by_token_.erase(found);
  pending_by_entity_.erase(entity.index);
  return taken;
}

void AuthSystem::expire(AuthClock::time_point now) {
  for (auto it = pending_by_token_.begin(); it != pending_by_token_.end();) {
    const AuthClock::time_point created = it->second.created_at;
    // An entry from the future (the clock went backwards) is kept.
    if (created <= now && std::chrono::floor<std::chrono::seconds>(now - created) >= kPendingLifetime) {
      pending_by_entity_.erase(it->second.entity.index);
      it = pending_by_token_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(kick_list_, [now](const auto& entry) { return entry.second <= now; });
}

void AuthSystem::drop_disconnected(ecs::World& world) {
  removed_entities_.clear();
  if (!connection_reader_) return;
  for (const ecs::ComponentEvent& event : world.write<NetworkComponent>().read_events(*connection_reader_)) {
    if (event.kind == ecs::ComponentEventKind::removed) removed_entities_.add(event.index);
  }
  removed_entities_.for_each([&](std::uint32_t index) { (void)take_pending_by_entity(index); });
}

void AuthSystem::refresh_answers(ecs::World& world) {
  auto& queue = world.fetch_mut<ResponseQueue>();
  queue.answers.clear();
  if (!worker_) return;
  while (true) {
    auto answer = worker_->answers().try_recv();
    if (!answer.has_item()) break;
    queue.answers.push_back(std::move(*answer.item));
  }
}

SendStatus AuthSystem::send_repository_request(ecs::World& world, const PendingRequestKind& kind, ecs::Entity entity,
                                               AuthClock::time_point now) {
  // Only the three requests that the repository carries out; a login that
  // waits for the service never comes here.
  if (std::holds_alternative<pending::PrepareNormal>(kind)) return SendStatus::sent;
  const std::string token = register_pending_request(entity, PendingAuthRequest{kind, now, entity});
  const network::ServerInfo& info = server_info_of(world);
  RepositoryRequest request = std::visit(
      [&](const auto& k) -> RepositoryRequest {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, pending::Normal>) {
          return request::Authenticate{token, k.user, info.ip, entity};
        } else if constexpr (std::is_same_v<K, pending::Quick>) {
          return request::QuickAuthenticate{token, k.key, info.ip, entity};
        } else {
          return request::SteamAuthenticate{token, entity};
        }
      },
      kind);
  const SendStatus status = world.fetch<RepositoryChannel>().sender.send(std::move(request));
  if (status == SendStatus::full) {
    // Refused: the login leaves nothing behind and the client may ask again.
    pending_by_token_.erase(token);
    if (const auto it = pending_by_entity_.find(entity.index); it != pending_by_entity_.end() && it->second == token) {
      pending_by_entity_.erase(it);
    }
    if (!last_full_warning_ || now - *last_full_warning_ >= std::chrono::seconds(1)) {
      last_full_warning_ = now;
      VLOG_WARN(kAuthLogTarget, "[AUTH] The repository queue is full: login refused");
    }
  }
  return status;
}

void AuthSystem::send_or_stop(ecs::World& world, const PendingRequestKind& kind, ecs::Entity entity,
                              AuthClock::time_point now) {
  if (send_repository_request(world, kind, entity, now) == SendStatus::closed) panic(kAuthSystemBroken);
}

void AuthSystem::handle_login_request(Tick& tick, ecs::Entity entity, NetworkComponent& network,
                                      const std::string& mode) {
  (void)take_pending_by_entity(entity.index);
  VLOG_INFO(kAuthLogTarget, "[AUTH] Create request: {}", entity);
  const std::string token =
      register_pending_request(entity, PendingAuthRequest{pending::PrepareNormal{}, tick.now, entity});
  // Joined as they are: nothing is escaped.
  std::string url = settings_.auth_url;
  url += mode;
  url += "/?server=";
  url += auth_by_key_url(server_info_of(tick.world), "https");
  url += "&request_token=";
  url += token;
  protos::ResponseAuthenticationData answer;
  answer.url = std::move(url);
  answer.mode = mode;
  network::queue_message(network, std::move(answer));
}

void AuthSystem::ping(ecs::World& world) {
  const Time& time = world.fetch<Time>();
  ping_countdown_ -= time.delta;
  if (ping_countdown_ > 0.0) return;
  ping_countdown_ = kPingInterval;
  // A full or closed queue drops the ping.
  (void)world.fetch<RepositoryChannel>().sender.send(request::Ping{ping_text(time.total)});
}

// The store's bans, which the worker sends before any answer: their ends in
// UTC become ends in `Time` total.
void AuthSystem::take_stored_bans(ecs::World& world) {
  auto* list = world.try_fetch_mut<admin::BanList>();
  if (list == nullptr) return;
  const double total = world.fetch<Time>().total;
  for (const RepositoryResponse& answer : world.fetch<ResponseQueue>().answers) {
    const auto* stored = std::get_if<response::StoredBans>(&answer);
    if (stored == nullptr) continue;
    for (const StoredBan& ban : stored->bans) {
      list->until.insert_or_assign(ban.uid, total + (ban.until_utc - stored->loaded_at_utc));
    }
  }
}

void AuthSystem::chart_pings(ecs::World& world) {
  const auto* chart = world.try_fetch<AuthChart>();
  const double total = world.fetch<Time>().total;
  for (const RepositoryResponse& answer : world.fetch<ResponseQueue>().answers) {
    const auto* pong = std::get_if<response::Pong>(&answer);
    if (pong == nullptr) continue;
    const auto latency = ping_latency_ms(pong->text, total);
    if (!latency || chart == nullptr || !chart->chart) continue;
    charter::charter_set(chart->chart, "ping_absolute", *latency);
    charter::charter_add(chart->chart, "ping_total", *latency);
  }
}

}  // namespace velmoran::modules::authentication

// The authentication system run on a small world: login requests and the
// request window, the pending table's life, the direct sign-ins, the
// service's posts and web kicks.
#include <gtest/gtest.h>

#include "core/ecs/join.h"
#include "modules/authentication/digests.h"
#include "utils/base64.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/authentication/auth_world.h"

namespace velmoran::modules::authentication {
namespace auth_system_cases {

using testing::AuthWorld;

protos::RequestAuthenticationData login(std::string mode) {
  protos::RequestAuthenticationData m;
  m.mode = std::move(mode);
  return m;
}
protos::RequestKeyAuthentication quick(std::string key, bool force = false) {
  protos::RequestKeyAuthentication m;
  m.qkey = std::move(key);
  m.force = force;
  return m;
}
protos::VKIFrameAuthentication vk(std::string auth_key, std::string viewer = "77") {
  protos::VKIFrameAuthentication m;
  m.auth_key = std::move(auth_key);
  m.viewer_id = std::move(viewer);
  m.display_name = "Vera";
  m.email = "v@example";
  return m;
}
protos::YandexAuthentication yandex(std::string signature, std::string id = "ya42") {
  protos::YandexAuthentication m;
  m.signature = std::move(signature);
  m.id = std::move(id);
  m.name = "Yana";
  return m;
}
std::string signed_yandex_data(std::string_view data, std::string_view secret) {
  const auto mac = hmac_sha256(secret, data);
  return base64_encode(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size())) + "." +
         base64_encode(data);
}

const protos::ResponseAuthenticationData* login_answer(AuthWorld& w, ecs::Entity e) {
  const protos::ResponseAuthenticationData* last = nullptr;
  for (const auto& m : w.net(e).outgoing) {
    if (const auto* a = m.as<protos::ResponseAuthenticationData>()) last = a;
  }
  return last;
}
std::string token_of(const protos::ResponseAuthenticationData& answer) {
  return answer.url.substr(answer.url.find("&request_token=") + 15);
}

TEST(AuthLogin, AnswersWithTheJoinedAddressAndFilesAWaitingEntry) {
  struct Case {
    const char* name;
    std::string auth_url;
    std::string mode;
    std::optional<std::uint32_t> key;
    std::string prefix;
  };
  const Case cases[] = {
      {"slash then empty mode", "https://auth.example/", "", std::nullopt,
       "https://auth.example//?server=https://play.example:8092&request_token="},
      {"mode kept as sent, key appended", "", "a b&c", 7u, "a b&c/?server=https://play.example:8092/by-key/7&request_token="},
  };
  for (const Case& c : cases) {
    AuthSettings settings = AuthWorld::default_settings();
    settings.auth_url = c.auth_url;
    AuthWorld w(settings);
    w.world.fetch_mut<network::SharedServerInfo>().info->peer_key = c.key;
    const ecs::Entity e = w.connect();
    w.receive(e, login(c.mode));
    w.tick();
    const auto* answer = login_answer(w, e);
    ASSERT_NE(answer, nullptr) << c.name;
    EXPECT_EQ(answer->mode, c.mode) << c.name;
    ASSERT_EQ(answer->url.substr(0, c.prefix.size()), c.prefix) << c.name;
    const std::string token = token_of(*answer);
    EXPECT_EQ(token.size(), 40u) << c.name;
    ASSERT_TRUE(w.system->pending_by_token().contains(token)) << c.name;
    EXPECT_TRUE(std::holds_alternative<pending::PrepareNormal>(w.system->pending_by_token().at(token).kind));
    EXPECT_EQ(w.system->pending_by_entity().at(e.index), token) << c.name;
    EXPECT_TRUE(w.sent_logins().empty()) << c.name;  // nothing for the repository yet
  }
}

TEST(AuthLogin, TwoInOneTickAnswerTheLastAndUseOneWindowEntry) {
  AuthWorld w;
  const ecs::Entity e = w.connect();
  w.receive(e, login("first"));
  w.receive(e, login("second"));
  w.tick();
  ASSERT_EQ(w.outgoing_types(e), std::vector<protos::MessageType>{protos::ResponseAuthenticationData::kMessageType});
  EXPECT_EQ(login_answer(w, e)->mode, "second");
  EXPECT_EQ(w.net(e).request_limits.auth.refused, 1u);
  ASSERT_EQ(w.net(e).request_limits.auth.expiries.size(), 1u);
  EXPECT_DOUBLE_EQ(w.net(e).request_limits.auth.expiries[0], 10.05 + 60.0);
  EXPECT_EQ(w.system->pending_by_token().size(), 1u);
}

TEST(AuthLogin, FifthLoginInTheWindowIsOnlyCountedAndANewLoginRetiresTheOldToken) {
  AuthWorld w;
  const ecs::Entity e = w.connect();
  std::string last_token;
  for (int i = 0; i < 4; ++i) {
    w.receive(e, login("m"));
    w.tick();
    const std::string token = token_of(*login_answer(w, e));
    EXPECT_NE(token, last_token);
    EXPECT_FALSE(w.system->pending_by_token().contains(last_token));  // the older login stops working
    last_token = token;
    w.net(e).outgoing.clear();
  }
  w.receive(e, login("m"));
  w.receive(e, quick("key"));  // a full window counts these kinds too
  w.tick();
  EXPECT_TRUE(w.net(e).outgoing.empty());
  EXPECT_EQ(w.net(e).request_limits.auth.refused, 2u);
  EXPECT_EQ(w.system->pending_by_entity().at(e.index), last_token);
  EXPECT_TRUE(w.sent_logins().empty());
}

TEST(AuthPending, ExpiresAtOneHundredTwentySecondsWithItsIndexEntry) {
  AuthWorld w;
  const ecs::Entity e = w.connect();
  w.receive(e, login("m"));
  w.tick();
  const std::string token = token_of(*login_answer(w, e));
  const auto created = w.now;
  w.now = created + std::chrono::milliseconds(119'900);
  w.tick();
  EXPECT_TRUE(w.system->pending_by_token().contains(token));
  w.now = created + std::chrono::seconds(120);
  w.tick();
  EXPECT_FALSE(w.system->pending_by_token().contains(token));
  EXPECT_FALSE(w.system->pending_by_entity().contains(e.index));
}

TEST(AuthPending, ExpiryRemovesTheIndexEntryByIndexEvenForANewerToken) {
  AuthWorld w;
  const ecs::Entity e = w.connect();
  w.system->register_pending_request(e, {pending::Quick{"old"}, w.now, e});
  w.now += std::chrono::seconds(100);
  const std::string newer = w.system->register_pending_request(e, {pending::Quick{"new"}, w.now, e});
  w.now += std::chrono::seconds(20);
  w.system->expire(w.now);
  EXPECT_TRUE(w.system->pending_by_token().contains(newer));
  EXPECT_FALSE(w.system->pending_by_entity().contains(e.index));
}

TEST(AuthPending, TakeByTokenChecksTheGenerationAndTheKind) {
  AuthWorld w;
  const ecs::Entity e = w.connect();
  const std::string waiting = w.system->register_pending_request(e, {pending::PrepareNormal{}, w.now, e});
  EXPECT_FALSE(w.system->take_pending_by_token(waiting, e));
  const std::string sent = w.system->register_pending_request(e, {pending::Quick{"k"}, w.now, e});
  EXPECT_FALSE(w.system->take_pending_by_token(sent, ecs::Entity{e.index, e.generation + 1}));
  EXPECT_TRUE(w.system->take_pending_by_token(sent, e));
  EXPECT_FALSE(w.system->pending_by_entity().contains(e.index));
  EXPECT_TRUE(w.system->pending_by_token().contains(waiting));  // left to age out
}

TEST(AuthSignIn, QuickKeyUpTo127BytesAndSteamTicketAsHex) {
  AuthWorld w;
  const ecs::Entity a = w.connect();
  const ecs::Entity b = w.connect();
  const ecs::Entity c = w.connect();
  w.net(a).client_kind = 3;
  w.receive(a, quick(std::string(127, 'k'), true));
  w.receive(b, quick(std::string(128, 'k')));
  protos::SteamAuthentication empty_ticket;
  w.receive(c, empty_ticket);
  w.tick();
  const auto sent = w.sent_logins();
  ASSERT_EQ(sent.size(), 2u);
  const auto& q = std::get<request::QuickAuthenticate>(sent[0]);
  EXPECT_EQ(q.token, std::string(127, 'k'));
  EXPECT_EQ(q.entity, a);
  EXPECT_EQ(q.server, "10.0.0.1");
  const auto& pending_quick = std::get<pending::Quick>(w.system->pending_by_token().at(q.uid).kind);
  EXPECT_TRUE(pending_quick.force);
  EXPECT_EQ(pending_quick.client_kind, 3);
  EXPECT_EQ(w.net(b).request_limits.auth.expiries.size(), 1u);  // the ignored key still used the window
  const auto& s = std::get<request::SteamAuthenticate>(sent[1]);
  EXPECT_EQ(s.entity, c);
  EXPECT_EQ(std::get<pending::Steam>(w.system->pending_by_token().at(s.uid).kind).ticket, "");

  protos::SteamAuthentication ticket;
  ticket.ticket = {0x00, 0xAB, 0x0F};
  w.receive(c, ticket);
  w.tick();
  const auto again = w.sent_logins();
  ASSERT_EQ(again.size(), 1u);
  const auto& token = std::get<request::SteamAuthenticate>(again[0]).uid;
  EXPECT_EQ(std::get<pending::Steam>(w.system->pending_by_token().at(token).kind).ticket, "00ab0f");
}

TEST(AuthSignIn, VkAndYandexChecks) {
  const std::string vk_key = md5_hex("app_77_vk-secret");
  std::string upper = vk_key;
  for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  const std::string data = R"({"uniqueID":"ya42","x":1})";
  struct Case {
    const char* name;
    std::function<void(AuthWorld&, ecs::Entity)> send;
    AuthSettings settings;
    bool accepted;
  };
  AuthSettings no_vk = AuthWorld::default_settings();
  no_vk.vk_api_secret.clear();
  AuthSettings no_yandex = AuthWorld::default_settings();
  no_yandex.yandex_secret.clear();
  const std::string good_ya = signed_yandex_data(data, "ya-secret");
  const Case cases[] = {
      {"vk lower-case key", [&](AuthWorld& w, ecs::Entity e) { w.receive(e, vk(vk_key)); },
       AuthWorld::default_settings(), true},
      {"vk upper-case key", [&](AuthWorld& w, ecs::Entity e) { w.receive(e, vk(upper)); },
       AuthWorld::default_settings(), false},
      {"vk without app secret", [&](AuthWorld& w, ecs::Entity e) { w.receive(e, vk(md5_hex("app_77_"))); }, no_vk,
       false},
      {"yandex signed", [&](AuthWorld& w, ecs::Entity e) { w.receive(e, yandex(good_ya)); },
       AuthWorld::default_settings(), true},
      {"yandex three parts", [&](AuthWorld& w, ecs::Entity e) { w.receive(e, yandex(good_ya + ".x")); },
       AuthWorld::default_settings(), false},
      {"yandex blank after colon",
       [&](AuthWorld& w, ecs::Entity e) {
         w.receive(e, yandex(signed_yandex_data(R"({"uniqueID": "ya42"})", "ya-secret")));
       },
       AuthWorld::default_settings(), false},
      {"yandex other id", [&](AuthWorld& w, ecs::Entity e) { w.receive(e, yandex(good_ya, "ya4")); },
       AuthWorld::default_settings(), false},
      {"yandex without secret",
       [&](AuthWorld& w, ecs::Entity e) { w.receive(e, yandex(signed_yandex_data(data, ""))); }, no_yandex, false},
  };
  for (const Case& c : cases) {
    AuthWorld w(c.settings);
    const ecs::Entity e = w.connect();
    c.send(w, e);
    w.tick();
    const auto sent = w.sent_logins();
    ASSERT_EQ(sent.size(), c.accepted ? 1u : 0u) << c.name;
    EXPECT_EQ(w.net(e).request_limits.auth.expiries.size(), 1u) << c.name;
    if (!c.accepted) continue;
    const auto& auth = std::get<request::Authenticate>(sent[0]);
    EXPECT_EQ(auth.entity, e);
    if (auth.user.provider == "vkontakte") {
      EXPECT_EQ(auth.user.id, "vkontakte:77");
      EXPECT_EQ(auth.user.email, "v@example");
    } else {
      EXPECT_EQ(auth.user.provider, "yandex") << c.name;
      EXPECT_EQ(auth.user.id, "ya42");
      EXPECT_EQ(auth.user.email, "");
    }
    EXPECT_EQ(auth.user.provider_profile, "{}");
  }
}

TEST(AuthSignIn, QuickKeyAndVkInOneTickBothGoOutAndTheLaterOwnsTheEntity) {
  AuthWorld w;
  const ecs::Entity e = w.connect();
  w.receive(e, vk(md5_hex("app_77_vk-secret")));
  w.receive(e, quick("key"));
  w.tick();
  const auto sent = w.sent_logins();
  ASSERT_EQ(sent.size(), 2u);
  const std::string quick_token = std::get<request::QuickAuthenticate>(sent[0]).uid;
  const std::string vk_token = std::get<request::Authenticate>(sent[1]).uid;
  EXPECT_EQ(w.system->pending_by_entity().at(e.index), vk_token);
  EXPECT_TRUE(w.system->pending_by_token().contains(quick_token));
  EXPECT_EQ(w.net(e).request_limits.auth.expiries.size(), 2u);
}

TEST(AuthSignIn, AuthenticatedConnectionsAreNotLookedAt) {
  AuthWorld w;
  const ecs::Entity e = w.connect();
  w.world.insert(e, AuthenticationComponent{"u1"});
  w.receive(e, login("m"));
  w.tick();
  EXPECT_TRUE(w.net(e).outgoing.empty());
  EXPECT_TRUE(w.net(e).request_limits.auth.expiries.empty());
}

TEST(AuthSignIn, AFullQueueRefusesTheLoginAndLeavesNoEntry) {
  AuthWorld w(AuthWorld::default_settings(), 1);
  ASSERT_EQ(w.queue->push(request::Ping{"filler"}), SendStatus::sent);
  const ecs::Entity e = w.connect();
  w.receive(e, quick("key"));
  w.tick();
  EXPECT_TRUE(w.system->pending_by_token().empty());
  EXPECT_TRUE(w.system->pending_by_entity().empty());
  EXPECT_TRUE(w.net(e).outgoing.empty());
}

TEST(AuthSignIn, AClosedQueueStopsTheProgram) {
  AuthWorld w;
  w.queue->close(AuthClock::now());
  const ecs::Entity e = w.connect();
  w.receive(e, quick("key"));
  EXPECT_DEATH(w.tick(), "Something goes wrong with auth system.");
}

// Posts

AuthPost signed_post(AuthPostCommand command, std::string_view payload, std::string_view key = "service-key") {
  return AuthPost{std::move(command), login_secret_digest(key, payload)};
}

std::string waiting_login(AuthWorld& w, ecs::Entity e) {
  w.receive(e, login("m"));
  w.tick();
  return token_of(*login_answer(w, e));
}

constexpr std::string_view kUserRecord = R"({"id":"u1","provider":"p","name":"N"})";

TEST(AuthPosts, ProceedSendsAuthenticateOnceForAWaitingLogin) {
  AuthWorld w;
  const ecs::Entity e = w.connect();
  w.net(e).client_kind = 2;
  const std::string token = waiting_login(w, e);
  w.sent();
  const AuthPost post = signed_post(post::Proceed{token, std::string(kUserRecord)}, "u1" + token);
  w.system->handle_post(w.world, post, w.now);
  auto sent = w.sent_logins();
  ASSERT_EQ(sent.size(), 1u);
  const auto& auth = std::get<request::Authenticate>(sent[0]);
  EXPECT_EQ(auth.user.id, "u1");
  EXPECT_EQ(auth.entity, e);
  EXPECT_FALSE(w.system->pending_by_token().contains(token));
  EXPECT_EQ(std::get<pending::Normal>(w.system->pending_by_token().at(auth.uid).kind).client_kind, 2);

  // The same post again finds nothing: the entry now waits under a new token.
  w.system->handle_post(w.world, post, w.now);
  EXPECT_TRUE(w.sent_logins().empty());
  // A Proceed for the sent request's token is of the wrong kind.
  w.system->handle_post(w.world, signed_post(post::Proceed{auth.uid, std::string(kUserRecord)}, "u1" + auth.uid),
                        w.now);
  EXPECT_TRUE(w.sent_logins().empty());
  EXPECT_TRUE(w.system->pending_by_token().contains(auth.uid));
}

TEST(AuthPosts, ProceedWithAnUnreadableRecordConsumesTheLogin) {
  AuthWorld w;
  const ecs::Entity e = w.connect();
  const std::string token = waiting_login(w, e);
  w.sent();
  w.system->handle_post(w.world, signed_post(post::Proceed{token, "not json"}, "not json" + token), w.now);
  EXPECT_TRUE(w.sent_logins().empty());
  EXPECT_TRUE(w.system->pending_by_token().empty());
}

TEST(AuthPosts, RepeatResendsOnlyASentRequestUnderANewToken) {
  AuthWorld w;
  const ecs::Entity e = w.connect();
  const std::string waiting = waiting_login(w, e);
  w.sent();
  w.system->handle_post(w.world, signed_post(post::Repeat{waiting}, waiting), w.now);
  EXPECT_TRUE(w.sent_logins().empty());
  EXPECT_TRUE(w.system->pending_by_token().contains(waiting));

  const std::string sent_token = w.system->register_pending_request(e, {pending::Quick{"key", true, 1}, w.now, e});
  w.system->handle_post(w.world, signed_post(post::Repeat{sent_token}, sent_token), w.now);
  const auto sent = w.sent_logins();
  ASSERT_EQ(sent.size(), 1u);
  const auto& again = std::get<request::QuickAuthenticate>(sent[0]);
  EXPECT_EQ(again.token, "key");
  EXPECT_NE(again.uid, sent_token);
  EXPECT_FALSE(w.system->pending_by_token().contains(sent_token));
  EXPECT_EQ(w.system->pending_by_entity().at(e.index), again.uid);
}

TEST(AuthPosts, WrongSecretsAreRefused) {
  AuthWorld w;
  const ecs::Entity e = w.connect();
  const std::string token = waiting_login(w, e);
  const std::string good = login_secret_digest("service-key", "u1" + token);
  const std::string secrets[] = {"nodot", good.substr(0, 33) + "x", std::string("x.") + good.substr(33),
                                 good + ".tail", login_secret_digest("other-key", "u1" + token)};
  for (const std::string& secret : secrets) {
    w.system->handle_post(w.world, AuthPost{post::Proceed{token, std::string(kUserRecord)}, secret}, w.now);
    EXPECT_TRUE(w.system->pending_by_token().contains(token)) << secret;
  }
  // No key set: even the key's own digest is refused.
  w.world.fetch_mut<SecretAuthKey>().secret.clear();
  w.system->handle_post(w.world, signed_post(post::Proceed{token, std::string(kUserRecord)}, "u1" + token, ""),
                        w.now);
  EXPECT_TRUE(w.system->pending_by_token().contains(token));
  EXPECT_TRUE(w.sent_logins().empty());
}

TEST(AuthPosts, KickHoldsTenSecondsKeyedByTheUserIdAndALaterPostRestartsIt) {
  AuthWorld w;
  const ecs::Entity a = w.connect(entities::EntityType::Player);
  const ecs::Entity b = w.connect(entities::EntityType::Player);
  w.world.insert(a, AuthenticationComponent{"u1"});
  w.world.insert(b, AuthenticationComponent{"u2"});
  w.world.maintain();
  const auto start = w.now;
  w.system->handle_post(w.world, signed_post(post::Kick{"u1"}, "u1"), w.now);
  w.now = start + std::chrono::seconds(4);
  // A user record is keyed by its id.
  w.system->handle_post(w.world, signed_post(post::Kick{std::string(kUserRecord)}, "u1"), w.now);
  ASSERT_EQ(w.system->kick_list().size(), 1u);
  EXPECT_EQ(w.system->kick_list().at("u1"), start + std::chrono::seconds(14));

  w.now = start + std::chrono::milliseconds(13'900);
  w.tick();
  const auto kicks = w.kicks();
  ASSERT_EQ(kicks.size(), 1u);
  EXPECT_EQ(kicks[0].entity, a);
  EXPECT_EQ(kicks[0].reason, "Enter on this server in player state.");
  w.now = start + std::chrono::seconds(14);
  w.tick();
  EXPECT_TRUE(w.kicks().empty());
  EXPECT_TRUE(w.system->kick_list().empty());
}

}  // namespace auth_system_cases
}  // namespace velmoran::modules::authentication

// Wrong secrets of the six posts: counted per client address (the
// administration posts and the authentication callbacks together); the 10th
// in a minute bans the address's posts for ten minutes (answered 403 before
// the form is read, so nothing more is checked); a post with a wrong secret
// never reaches the game; the line about them is written now and then with
// the count since the last one. The clients are real ones on loopback
// addresses of their own; the address filter's clock is the test's.
#include <utility>

#include <atomic>

#include "core/gameworld/log_capture.h"
#include "modules/authentication/post_secrets.h"
#include "web_server/web_fixture.h"

namespace velmoran::web_server {
namespace post_secrets_test_cases {

using testing::ServerOptions;
using testing::WebServerFixture;
using velmoran::testing::RawHttpClient;

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kAddressA = "127.0.0.2";
constexpr const char* kAddressB = "127.0.0.3";
constexpr const char* kSecret = "k3y-of-the-server";

template <class T>
std::size_t drained(async::Receiver<T>& receiver) {
  std::size_t n = 0;
  for (auto got = receiver.try_recv(); got.has_item(); got = receiver.try_recv()) ++n;
  return n;
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

class PostServer {
 public:
  explicit PostServer(std::string auth_secret = kSecret) : server_(options(std::move(auth_secret))) {}

  // The status of one form post from `address`.
  unsigned post(const char* address, const std::string& path, const std::string& body) {
    RawHttpClient client(server_.port, address);
    const std::string request = "POST " + path + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
                                std::to_string(body.size()) +
                                "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + body;
    return client.request(request).result_int();
  }
  unsigned command(const char* address, const std::string& secret) {
    return post(address, "/cmd", "command=kick+bob&secret=" + secret);
  }
  unsigned kick(const char* address, const std::string& secret) {
    return post(address, "/kick", "user=u1&secret=" + secret);
  }

  // The posts that reached the game since the last call.
  std::size_t reached() { return drained(server_.web_commands) + drained(server_.auth_posts); }

  void advance(std::chrono::seconds by) { now_ = now_.load() + by; }

 private:
  ServerOptions options(std::string auth_secret) {
    ServerOptions o;
    o.filter_clock = [this] { return now_.load(); };
    o.auth_secret = std::move(auth_secret);
    return o;
  }

  std::atomic<SteadyClock::time_point> now_{SteadyClock::time_point(std::chrono::hours(1000))};
  WebServerFixture server_;
};

struct Step {
  enum Kind { WrongCommand, WrongKick, Right, Wait } kind;
  int amount = 1;  // posts, or seconds to wait
  const char* address = kAddressA;
  unsigned status = 200;  // Right: the answer expected (and then it reaches the game or not)
};

Step wrong_commands(int n, const char* address = kAddressA) { return {Step::WrongCommand, n, address}; }
Step wrong_kicks(int n) { return {Step::WrongKick, n}; }
Step right(unsigned status, const char* address = kAddressA) { return {Step::Right, 1, address, status}; }
Step wait(int seconds) { return {Step::Wait, seconds}; }

TEST(PostSecretsTest, WrongSecretsBanTheAddressesPostsForAWhile) {
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"nine wrong secrets, then the right one", {wrong_commands(9), right(200)}},
      {"the tenth bans for ten minutes", {wrong_commands(10), right(403), wait(599), right(403), wait(2), right(200)}},
      {"a command's and a callback's wrong secrets count together", {wrong_commands(5), wrong_kicks(5), right(403)}},
      {"ten within the minute", {wrong_commands(9), wait(50), wrong_commands(1), right(403)}},
      {"a new minute counts anew", {wrong_commands(9), wait(61), wrong_commands(1), right(200)}},
      {"the ban is the address's own", {wrong_commands(10), right(200, kAddressB), right(403)}},
  };
  const std::string kick_secret = modules::authentication::login_secret_digest(kSecret, "u1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PostServer server;
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::WrongCommand:
          for (int i = 0; i < step.amount; ++i) EXPECT_EQ(server.command(step.address, "guess"), 200u);
          break;
        case Step::WrongKick:
          for (int i = 0; i < step.amount; ++i) EXPECT_EQ(server.kick(step.address, kick_secret + "x"), 200u);
          break;
        case Step::Right:
          EXPECT_EQ(server.command(step.address, kSecret), step.status);
          EXPECT_EQ(server.kick(step.address, kick_secret), step.status);
          EXPECT_EQ(server.reached(), step.status == 200 ? 2u : 0u) << "only a right secret reaches the game";
          break;
        case Step::Wait: server.advance(std::chrono::seconds(step.amount)); break;
      }
      EXPECT_EQ(server.reached(), 0u) << "a wrong secret never reaches the game";
    }
  }
}

// 1,000 guesses from one address: ten are checked, the rest are refused
// unread, and the right secret among them is refused as well.
TEST(PostSecretsTest, AThousandGuessesAdmitNothingAndOnlyTenAreChecked) {
  PostServer server;
  velmoran::testing::LogCapture capture(log::Level::info);
  std::size_t answered_200 = 0, answered_403 = 0;
  for (int i = 0; i < 1000; ++i) {
    const unsigned status = server.command(kAddressA, "guess" + std::to_string(i));
    answered_200 += status == 200;
    answered_403 += status == 403;
    if (i == 500) {
      EXPECT_EQ(server.command(kAddressA, kSecret), 403u);
    }
  }
  EXPECT_EQ(answered_200, 10u);
  EXPECT_EQ(answered_403, 990u);
  EXPECT_EQ(server.reached(), 0u);
  const std::string text = capture.text();
  EXPECT_EQ(count_of(text, "Post with wrong secret: path=/cmd, addr=127.0.0.2, real_ip=Ok(127.0.0.2), count=1\n"), 1u)
      << "one line within ten seconds";
  EXPECT_EQ(count_of(text, "Post with wrong secret"), 1u) << text;
  EXPECT_EQ(count_of(text, "IP banned for wrong secrets: 127.0.0.2\n"), 1u) << text;
  EXPECT_EQ(text.find("guess"), std::string::npos) << "no secret reaches the log";

  server.advance(std::chrono::seconds(11));
  EXPECT_EQ(server.command(kAddressB, "guess"), 200u);
  server.advance(std::chrono::seconds(11));
  EXPECT_EQ(server.command(kAddressB, "guess"), 200u);
  EXPECT_EQ(count_of(capture.text(), "addr=127.0.0.3, real_ip=Ok(127.0.0.3), count=1\n"), 2u) << capture.text();
}

// Without `server.auth_secret` no post is taken and there is nothing to
// guess: posts are dropped unchecked and the address is never banned.
TEST(PostSecretsTest, WithoutTheServersSecretPostsAreDroppedUncounted) {
  PostServer server("");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(server.command(kAddressA, i % 2 ? "" : "guess"), 200u);
  EXPECT_EQ(server.command(kAddressA, ""), 200u);
  EXPECT_EQ(server.reached(), 0u);
}

}  // namespace post_secrets_test_cases
}  // namespace velmoran::web_server

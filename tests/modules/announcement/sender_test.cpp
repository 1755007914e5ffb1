// The announcement thread against a server list of our own on loopback: what
// each record posts where, and which failures are logged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "async_runtime/channel.h"
#include "core/gameworld/log_capture.h"
#include "modules/announcement/announcement_data.h"
#include "modules/announcement/sender.h"
#include "support/fake_http_service.h"
#include "support/loopback.h"

namespace velmoran::modules::announcement {
namespace sender_cases {

using FakeServerList = testing::FakeHttpService;
using testing::RecordedRequest;

// Runs announcement_loop on its own thread and checks the requests that arrive at fake HTTP
// services. Each test builds its input with record, hands it to post_all, and reads the recorded
// requests only after post_all has joined the thread, so nothing is still being posted while they
// are compared. Expected signatures and bodies are recomputed with kKey and a fresh record, and
// one signature is also held as a literal. The log is captured to tell failures that are reported
// from outcomes that stay silent.
const AnnouncementSignatureKey kKey{"|", "dv"};

// Only client_count varies, so a test can tell records apart by it and can rebuild the expected
// one later by calling this again with the same number.
AnnouncementData record(std::int32_t client_count) {
  AnnouncementData data;
  data.ssl_host = "play.example";
  data.ip = "10.0.0.1";
  data.label = "eu-1";
  data.region = "private";
  data.client_count = client_count;
  data.secret = "s3cret";
  data.version = "1.2.6";
  return data;
}

// Runs the loop over `records` until it has posted them all: the channel
// closes once they are sent, and the loop ends after the last one.
void post_all(const std::vector<AnnouncementData>& records, const std::string& url, const std::string& url_mirror) {
  auto channel = async::unbounded_channel<AnnouncementData>();
  // The receiver is moved into the lambda, which has to be mutable so that it can be moved on into
  // the loop. Both addresses are captured by value.
  std::thread loop([receiver = std::move(channel.receiver), url, url_mirror]() mutable {
    announcement_loop(std::move(receiver), url, url_mirror, kKey);
  });
  for (const AnnouncementData& r : records) ASSERT_FALSE(channel.sender.send(r).has_value());
  // Must come before the join: with the sender still open the loop would go on waiting for another
  // record and the join would not return.
  channel.sender.reset();
  loop.join();
}

TEST(AnnouncementSender, MainPostIsSignedAndMirrorGetsTheRecordWithoutSecretOrSignature) {
  // Has to exist before the loop starts, or lines logged during the posts would be missed.
  testing::LogCapture log;
  FakeServerList list;
  FakeServerList mirror;
  post_all({record(7), record(8)}, list.url("/announce"), mirror.url("/mirror"));

  const auto main_requests = list.requests();
  const auto mirror_requests = mirror.requests();
  ASSERT_EQ(main_requests.size(), 2u);
  ASSERT_EQ(mirror_requests.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // Request i must carry client count 7 + i, so the check covers the order of the posts as well
    // as their content.
    const AnnouncementData sent = record(static_cast<std::int32_t>(7 + i));
    const RecordedRequest& main = main_requests[i];
    EXPECT_EQ(main.method, "POST");
    EXPECT_EQ(main.path, "/announce");
    EXPECT_EQ(main.headers.at("content-type"), "application/json");
    EXPECT_EQ(main.headers.at("x-signature"), announcement_signature(sent, kKey));
    EXPECT_EQ(main.body, announcement_body(sent));
    EXPECT_NE(main.body.find(R"("secret":"s3cret")"), std::string::npos);

    const RecordedRequest& copy = mirror_requests[i];
    EXPECT_EQ(copy.method, "POST");
    EXPECT_EQ(copy.path, "/mirror");
    EXPECT_EQ(copy.headers.at("content-type"), "application/json");
    EXPECT_EQ(copy.headers.count("x-signature"), 0u);
    EXPECT_EQ(copy.body, announcement_mirror_body(sent));
    // Looks for the secret's value, not its key, so it would also be noticed under another name.
    EXPECT_EQ(copy.body.find("s3cret"), std::string::npos);
  }
  // The check in the loop calls the same signing function as the expectation, so a change to that
  // function would pass there. This fixed value for record(7) under kKey catches it, and must be
  // replaced if either input changes.
  EXPECT_EQ(main_requests[0].headers.at("x-signature"), "cdc6d005041fa4cd32d66fe7efa8c70d");
  EXPECT_EQ(log.text().find("[ANNOUNCEMENT]"), std::string::npos) << log.text();
}

TEST(AnnouncementSender, MirrorEqualToUrlPostsOnce) {
  FakeServerList list;
  post_all({record(1)}, list.url("/announce"), list.url("/announce"));
  const auto requests = list.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The signature header shows that the one request left is the main post, not the mirror copy.
  EXPECT_EQ(requests[0].headers.count("x-signature"), 1u);

  // Byte for byte: another spelling of the same address is a mirror.
  FakeServerList other;
  // The two strings differ only in the trailing question mark and lead to the same service, so
  // that one list receives both posts.
  post_all({record(1)}, other.url("/announce"), other.url("/announce?"));
  EXPECT_EQ(other.requests().size(), 2u);
}

TEST(AnnouncementSender, FailedPostsAreLoggedAndTheNextPostFollows) {
  // A port that nothing listens on.
  testing::LoopbackSocket closed = testing::listen_on_loopback(1);
  ASSERT_GE(closed.fd, 0);
  // Listening first yields a real port number. Once the socket is closed, a connection to that
  // port is refused.
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(closed.port) + "/announce";
  ::close(closed.fd);

  struct Case {
    const char* what;
    bool main_fails;
    bool mirror_fails;
  };
  // Exactly one of the two posts fails in each case, which lets the other show that it is sent
  // regardless.
  const Case cases[] = {{"empty url", true, false}, {"unreachable url", true, false}, {"unreachable mirror", false, true},
                        {"empty mirror", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::LogCapture log;
    FakeServerList list;
    const std::string what = c.what;
    // The case's text picks the addresses, so renaming a case means changing it here too. For
    // "empty mirror" the main address is the list's own and the mirror is the empty string.
    const std::string url = what == "empty url" ? "" : what == "unreachable url" ? unreachable : list.url("/announce");
    const std::string mirror = what == "empty mirror"         ? ""
                               : what == "unreachable mirror" ? unreachable
                                                              : list.url("/mirror");
    post_all({record(3)}, url, mirror);

    const std::string text = log.text();
    // The colon right after "announcement" matters: without it this text would also be found
    // inside the mirror's line.
    const std::string main_line = "error|velmoran::modules::announcement|[ANNOUNCEMENT] Error while posting announcement: ";
    const std::string mirror_line =
        "error|velmoran::modules::announcement|[ANNOUNCEMENT] Error while posting announcement mirror: ";
    // Compares in both directions: the line must be there when the post fails and must be absent
    // when it does not.
    EXPECT_EQ(text.find(main_line) != std::string::npos, c.main_fails) << text;
    EXPECT_EQ(text.find(mirror_line) != std::string::npos, c.mirror_fails) << text;
    // The other post of the record still reached the list.
    ASSERT_EQ(list.requests().size(), 1u);
    EXPECT_EQ(list.requests()[0].path, c.main_fails ? "/mirror" : "/announce");
  }
}

TEST(AnnouncementSender, ErrorStatusIsNeitherLoggedNorRetried) {
  testing::LogCapture log;
  FakeServerList list(500);
  // Equal addresses give one post per record, so a retry would show up as a third request.
  post_all({record(1), record(2)}, list.url("/announce"), list.url("/announce"));
  const auto requests = list.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The second request must already be the second record, not the first one sent again.
  EXPECT_EQ(requests[1].body, announcement_body(record(2)));
  EXPECT_EQ(log.text().find("[ANNOUNCEMENT]"), std::string::npos) << log.text();
}

}  // namespace sender_cases
}  // namespace velmoran::modules::announcement

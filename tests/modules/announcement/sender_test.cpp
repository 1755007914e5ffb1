// The announcement thread against a server list of our own on loopback: what
// each record posts where, and which failures are logged.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "async_runtime/channel.h"
#include "core/gameworld/log_capture.h"
#include "modules/announcement/announcement_data.h"
#include "modules/announcement/sender.h"
#include "support/loopback.h"

namespace velmoran::modules::announcement {
namespace {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// A one-connection-at-a-time HTTP/1.1 server that records every request and
// answers each with `status` and an empty body, closing the connection.
class FakeServerList {
 public:
  explicit FakeServerList(int status = 200) : status_(status) {
    socket_ = testing::listen_on_loopback(16);
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeServerList() {
    stop_ = true;
    thread_.join();
    if (socket_.fd >= 0) ::close(socket_.fd);
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(socket_.port) + path;
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd poll_fd{socket_.fd, POLLIN, 0};
      if (::poll(&poll_fd, 1, 20) <= 0) continue;
      const int connection = ::accept(socket_.fd, nullptr, nullptr);
      if (connection < 0) continue;
      handle(connection);
      ::close(connection);
    }
  }

  void handle(int connection) {
    std::string data;
    char buffer[4096];
    std::size_t header_end = std::string::npos;
    std::size_t content_length = 0;
    for (;;) {
      if (header_end != std::string::npos && data.size() >= header_end + 4 + content_length) break;
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      data.append(buffer, static_cast<std::size_t>(n));
      if (header_end == std::string::npos && (header_end = data.find("\r\n\r\n")) != std::string::npos) {
        content_length = parse_head(data.substr(0, header_end)).content_length;
      }
    }
    RecordedRequest request = parse_head(data.substr(0, header_end)).request;
    request.body = data.substr(header_end + 4, content_length);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(request));
    }
    const std::string reply =
        "HTTP/1.1 " + std::to_string(status_) + " Status\r\nContent-Length: 5\r\nConnection: close\r\n\r\nreply";
    ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  struct Head {
    RecordedRequest request;
    std::size_t content_length = 0;
  };
  static Head parse_head(const std::string& head) {
    Head out;
    std::size_t line_end = head.find("\r\n");
    const std::string start = head.substr(0, line_end);
    out.request.method = start.substr(0, start.find(' '));
    out.request.path = start.substr(start.find(' ') + 1, start.rfind(' ') - start.find(' ') - 1);
    while (line_end != std::string::npos && line_end < head.size()) {
      const std::size_t next = head.find("\r\n", line_end + 2);
      const std::string line = head.substr(line_end + 2, next == std::string::npos ? std::string::npos : next - line_end - 2);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        out.request.headers[name] = value;
      }
      line_end = next;
    }
    if (auto it = out.request.headers.find("content-length"); it != out.request.headers.end()) {
      out.content_length = std::stoul(it->second);
    }
    return out;
  }

  int status_;
  testing::LoopbackSocket socket_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
};

const AnnouncementSignatureKey kKey{"|", "dv"};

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
  std::thread loop([receiver = std::move(channel.receiver), url, url_mirror]() mutable {
    announcement_loop(std::move(receiver), url, url_mirror, kKey);
  });
  for (const AnnouncementData& r : records) ASSERT_FALSE(channel.sender.send(r).has_value());
  channel.sender.reset();
  loop.join();
}

TEST(AnnouncementSender, MainPostIsSignedAndMirrorGetsTheRecordWithoutSecretOrSignature) {
  testing::LogCapture log;
  FakeServerList list;
  FakeServerList mirror;
  post_all({record(7), record(8)}, list.url("/announce"), mirror.url("/mirror"));

  const auto main_requests = list.requests();
  const auto mirror_requests = mirror.requests();
  ASSERT_EQ(main_requests.size(), 2u);
  ASSERT_EQ(mirror_requests.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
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
    EXPECT_EQ(copy.body.find("s3cret"), std::string::npos);
  }
  EXPECT_EQ(main_requests[0].headers.at("x-signature"), "cdc6d005041fa4cd32d66fe7efa8c70d");
  EXPECT_EQ(log.text().find("[ANNOUNCEMENT]"), std::string::npos) << log.text();
}

TEST(AnnouncementSender, MirrorEqualToUrlPostsOnce) {
  FakeServerList list;
  post_all({record(1)}, list.url("/announce"), list.url("/announce"));
  const auto requests = list.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].headers.count("x-signature"), 1u);

  // Byte for byte: another spelling of the same address is a mirror.
  FakeServerList other;
  post_all({record(1)}, other.url("/announce"), other.url("/announce?"));
  EXPECT_EQ(other.requests().size(), 2u);
}

TEST(AnnouncementSender, FailedPostsAreLoggedAndTheNextPostFollows) {
  // A port that nothing listens on.
  testing::LoopbackSocket closed = testing::listen_on_loopback(1);
  ASSERT_GE(closed.fd, 0);
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(closed.port) + "/announce";
  ::close(closed.fd);

  struct Case {
    const char* what;
    bool main_fails;
    bool mirror_fails;
  };
  const Case cases[] = {{"empty url", true, false}, {"unreachable url", true, false}, {"unreachable mirror", false, true},
                        {"empty mirror", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::LogCapture log;
    FakeServerList list;
    const std::string what = c.what;
    const std::string url = what == "empty url" ? "" : what == "unreachable url" ? unreachable : list.url("/announce");
    const std::string mirror = what == "empty mirror"         ? ""
                               : what == "unreachable mirror" ? unreachable
                                                              : list.url("/mirror");
    post_all({record(3)}, url, mirror);

    const std::string text = log.text();
    const std::string main_line = "error|velmoran::modules::announcement|[ANNOUNCEMENT] Error while posting announcement: ";
    const std::string mirror_line =
        "error|velmoran::modules::announcement|[ANNOUNCEMENT] Error while posting announcement mirror: ";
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
  post_all({record(1), record(2)}, list.url("/announce"), list.url("/announce"));
  const auto requests = list.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body, announcement_body(record(2)));
  EXPECT_EQ(log.text().find("[ANNOUNCEMENT]"), std::string::npos) << log.text();
}

}  // namespace
}  // namespace velmoran::modules::announcement

// The status pages over loopback: templates read from the working directory
// at each request, chart texts escaped for their script blocks, and a
// template that cannot be filled ending the request without an answer.
#include <unistd.h>

#include <boost/beast/http/field.hpp>

#include <filesystem>
#include <fstream>

#include "utils/html_template.h"
#include "utils/json_tree.h"
#include "web_server/web_fixture.h"

namespace velmoran::web_server {
namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using testing::WebServerFixture;
using velmoran::testing::get_request;
using velmoran::testing::RawHttpClient;

// A scratch working directory holding html/, entered for the test's length:
// the handlers read their templates relative to the working directory.
class StatusPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("velmoran_status_pages_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "html");
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  void write_template(std::string_view path, const std::string& text) {
    std::ofstream(dir_ / path, std::ios::binary) << text;
  }

  fs::path previous_;
  fs::path dir_;
};

// The texts between "[" + name + "=" and the next "]|".
std::string filled(const std::string& body, const std::string& name) {
  const std::string open = "[" + name + "=";
  const auto at = body.find(open);
  if (at == std::string::npos) return "<absent>";
  const auto begin = at + open.size();
  return body.substr(begin, body.find("]|", begin) - begin);
}

TEST_F(StatusPagesTest, PagesCarryTheirChartsEscapedForScriptBlocks) {
  write_template("html/perf_status.html.template", "<p>perf</p>[performance={{ performance }}]|[memory={{ memory }}]|");
  write_template("html/status.html.template",
                 "[counts={{ counts }}]|[sizes={{ sizes }}]|[players={{ players }}]|"
                 "[requests={{ requests }}]|[auth={{ auth }}]|[again={{ requests }}]|");
  WebServerFixture server;
  // A key as a request path may bring it: it must not end the script block.
  const std::string hostile = "</script><img src=x onerror=alert(1)>&\u2028";
  charter::charter_add(server.state->requests_chart, hostile, 3);
  charter::charter_set(server.state->memory_chart, "entities", 42);
  RawHttpClient client(server.port);

  auto perf = client.request(get_request("GET", "/perf"));
  EXPECT_EQ(perf.result_int(), 200);
  EXPECT_EQ(perf[http::field::content_type], "text/html; charset=utf-8");
  EXPECT_TRUE(perf.body().starts_with("<p>perf</p>[performance=[{\"frame\":{\"data\":{}},\"timestamp\":"))
      << perf.body();
  EXPECT_NE(filled(perf.body(), "memory").find("{\"data\":{\"entities\":42}}"), std::string::npos) << perf.body();

  auto net = client.request(get_request("GET", "/net"));
  ASSERT_EQ(net.result_int(), 200);
  EXPECT_EQ(net[http::field::content_type], "text/html; charset=utf-8");
  const std::string& body = net.body();
  EXPECT_EQ(body.find('<'), std::string::npos) << "nothing inserted may open markup: " << body;
  EXPECT_EQ(body.find('&'), std::string::npos) << body;
  EXPECT_EQ(body.find("\u2028"), std::string::npos) << body;
  EXPECT_EQ(filled(body, "again"), filled(body, "requests")) << "a name used twice gets the same text";
  // Each inserted text is still the chart's JSON: right after start one open
  // frame, and the hostile key reads back unchanged.
  for (const std::string name : {"counts", "sizes", "players", "requests", "auth"}) {
    SCOPED_TRACE(name);
    const auto tree = json::parse_json_tree(filled(body, name), 8);
    ASSERT_TRUE(tree.has_value());
    ASSERT_EQ(tree->kind, json::JsonValue::Kind::array);
    ASSERT_EQ(tree->array.size(), 1u);
    const json::JsonValue& data = tree->array[0].object.at(0).second.object.at(0).second;
    if (name == "requests") {
      ASSERT_EQ(data.object.size(), 1u);
      EXPECT_EQ(data.object[0].first, hostile);
      EXPECT_EQ(data.object[0].second.unsigned_integer, 3u);
    } else {
      EXPECT_TRUE(data.object.empty());
    }
  }

  // The template is read again at the page's next rendering, a second at
  // most after the last.
  write_template("html/status.html.template", "edited");
  EXPECT_TRUE(velmoran::testing::eventually([&] { return client.request(get_request("GET", "/net")).body() == "edited"; }));
}

// With the status pages' own limit (the bundled settings: five a second
// after a burst of ten), an address asking for them without end is refused
// past its burst, HEAD requests included; other routes and other addresses
// are not held back by it.
TEST_F(StatusPagesTest, TheStatusPagesHaveTheirOwnLimitPerAddress) {
  write_template("html/perf_status.html.template", "perf {{ performance }}");
  write_template("html/status.html.template", "net {{ counts }}");
  testing::ServerOptions options;
  options.status_rate_per_second = 5;
  options.status_rate_burst = 10;
  WebServerFixture server(options);
  RawHttpClient client(server.port, "127.0.0.1");
  int passed = 0;
  for (int i = 0; i < 10; ++i) {
    const bool head = i % 3 == 0;
    const auto answer = client.request(get_request(head ? "HEAD" : "GET", i % 2 == 0 ? "/perf" : "/net"), head);
    passed += answer.result_int() == 200;
  }
  EXPECT_EQ(passed, 10);
  const auto refused = client.request(get_request("GET", "/perf"));
  EXPECT_EQ(refused.result_int(), 429);
  EXPECT_EQ(refused["x-ratelimit-limit"], "10");
  EXPECT_EQ(client.request(get_request("HEAD", "/net"), true).result_int(), 429);
  EXPECT_EQ(client.request(get_request("GET", "/")).body(), "PING");
  RawHttpClient other(server.port, "127.0.0.2");
  EXPECT_EQ(other.request(get_request("GET", "/perf")).result_int(), 200);
  // One more a fifth of a second later.
  EXPECT_TRUE(velmoran::testing::eventually(
      [&] { return client.request(get_request("GET", "/net")).result_int() == 200; }));
}

TEST_F(StatusPagesTest, AnUnfillableTemplateEndsTheRequestWithoutAnswer) {
  struct Case {
    const char* name;
    const char* path;
    const char* text;  // nullptr: no template file at all
    const char* reported;
  };
  const Case cases[] = {
      {"no template file", "/perf", nullptr, "can't open the template file \"html/perf_status.html.template\""},
      {"unknown placeholder", "/perf", "{{ performance }}{{ counts }}", "no value for the placeholder \"counts\""},
      {"two spaces before the braces", "/net", "{{ counts  }}", "no value for the placeholder \"counts \""},
      {"not UTF-8", "/net", "\xC3( {{ counts }}", "is not valid UTF-8"},
  };
  WebServerFixture server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "html/perf_status.html.template");
    fs::remove(dir_ / "html/status.html.template");
    if (c.text != nullptr) {
      write_template(std::string(c.path) == "/perf" ? "html/perf_status.html.template" : "html/status.html.template",
                     c.text);
    }
    // Without the panic hook (tests install none) the report goes to stderr.
    ::testing::internal::CaptureStderr();
    RawHttpClient client(server.port);
    client.send(get_request("GET", c.path));
    EXPECT_TRUE(client.closed_by_server()) << "no byte of an answer, then the connection closes";
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("panicked at 'Expected Result to be Ok: "), std::string::npos) << reported;
    EXPECT_NE(reported.find(c.reported), std::string::npos) << reported;

    // The server and its other requests go on.
    RawHttpClient next(server.port);
    EXPECT_EQ(next.request(get_request("GET", "/")).body(), "PING");
  }
}

}  // namespace
}  // namespace velmoran::web_server

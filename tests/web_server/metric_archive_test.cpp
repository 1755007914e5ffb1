// "/metricset" and the archive download: the JSON answer, the ticket checks
// in front of the downloads and the file service's confinement to the
// "archives" folder.
#include <unistd.h>

#include <utility>

#include <boost/beast/http/field.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/ticket.h"
#include "web_server/archives.h"
#include "web_server/guards/used_keys.h"
#include "web_server/web_fixture.h"

namespace velmoran::web_server {
namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using testing::WebServerFixture;
using velmoran::testing::get_request;
using velmoran::testing::RawHttpClient;

// A folder of its own below the system's temporary folder, removed at the end.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "velmoran-archives-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  void write(const fs::path& relative, const std::string& bytes) const {
    fs::create_directories((path / relative).parent_path());
    std::ofstream(path / relative, std::ios::binary) << bytes;
  }
};

// A working folder holding archives/map.zip, an archives/maps/ folder with an
// index, a file outside archives/ and symbolic links out of and within it.
struct ArchiveTree : TempFolder {
  ArchiveTree() {
    write("archives/map.zip", "PK\x03\x04zipped map");
    write("archives/maps/index.html", "<p>maps</p>");
    write("archives/empty/.keep", "");
    write("secret.txt", "outside");
    write("elsewhere/other.zip", "other");
    fs::create_symlink(path / "secret.txt", path / "archives/link_out.txt");
    fs::create_symlink(path / "elsewhere", path / "archives/dir_out");
    fs::create_symlink("map.zip", path / "archives/link_in.zip");
  }
};

TEST(MetricsetHandlerTest, AnswersTheJsonFormWithoutChangingTheSet) {
  WebServerFixture server;
  RawHttpClient client(server.port);
  auto answer = client.request(get_request("GET", "/metricset"));
  EXPECT_EQ(answer.result_int(), 200);
  EXPECT_EQ(answer[http::field::content_type], "application/json");
  EXPECT_EQ(answer.body(),
            "{\"client_count\":0,\"players_count\":0,\"load_avg\":0,\"load_max\":0,\"load_min\":0,\"auth_events\":0,"
            "\"pubsub_incoming_events\":0,\"pubsub_outcoming_events\":0,\"connection_events\":0,"
            "\"disconnection_events\":0}");

  {
    std::lock_guard lock(server.state->metric_set->mutex);
    server.state->metric_set->set.load_avg = -5;
    server.state->metric_set->set.connection_events = 12;
  }
  for (int i = 0; i < 3; ++i) {
    answer = client.request(get_request("GET", "/metricset"));
    EXPECT_NE(answer.body().find("\"load_avg\":-5,"), std::string::npos) << answer.body();
    EXPECT_NE(answer.body().find("\"connection_events\":12,"), std::string::npos) << answer.body();
  }
  std::lock_guard lock(server.state->metric_set->mutex);
  EXPECT_EQ(server.state->metric_set->set.connection_events, 12u);
  EXPECT_EQ(server.state->metric_set->set.auth_events, 0u);
}

TEST(ArchiveFileServiceTest, ServesOnlyRegularFilesInsideTheArchiveFolder) {
  ArchiveTree tree;
  struct Case {
    std::string path;
    unsigned status;
    std::string body;
    std::string location = "";
  };
  const std::vector<Case> cases = {
      {"/archives/map.zip", 200, std::string("PK\x03\x04zipped map")},
      {"/archives/./map.zip", 200, std::string("PK\x03\x04zipped map")},
      {"/archives//map.zip", 200, std::string("PK\x03\x04zipped map")},
      {"/archives/%6dap.zip", 200, std::string("PK\x03\x04zipped map")},
      {"/archives/link_in.zip", 200, std::string("PK\x03\x04zipped map")},
      {"/archives/maps/", 200, "<p>maps</p>"},
      {"/archives/maps", 307, "", "/archives/maps/"},
      {"/archives", 307, "", "/archives/"},
      // A directory without an index, and missing files.
      {"/archives/empty/", 404, ""},
      {"/archives/", 404, ""},
      {"/archives/missing.zip", 404, ""},
      {"/archives/map.zip/", 404, ""},
      // Ways out of the folder, plain and encoded.
      {"/archives/../secret.txt", 404, ""},
      {"/archives/%2e%2e/secret.txt", 404, ""},
      {"/archives/%2E%2E%2Fsecret.txt", 404, ""},
      {"/archives/maps/../../secret.txt", 404, ""},
      {"/archives/..", 404, ""},
      {"/archives/%2fetc%2fpasswd", 404, ""},
      {"/archives/..%5csecret.txt", 404, ""},
      {"/archives/map.zip%00.txt", 404, ""},
      // Symbolic links that lead outside, to a file and to a folder.
      {"/archives/link_out.txt", 404, ""},
      {"/archives/dir_out/other.zip", 404, ""},
      // Other folders of the working folder, even when the path names them.
      {"/secret.txt", 404, ""},
      {"/elsewhere/other.zip", 404, ""},
      {"//etc/passwd", 404, ""},
      {"/archives/x/../../elsewhere/other.zip", 404, ""},
      // Paths that do not decode.
      {"/archives/%zz", 404, ""},
      {"/archives/%e", 404, ""},
      {"/archives/%ff.zip", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto answer = serve_archive_file(c.path, "", tree.path);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, c.body);
    EXPECT_EQ(answer.headers.get("location").value_or(""), c.location);
  }
  const auto zip = serve_archive_file("/archives/map.zip", "", tree.path);
  EXPECT_EQ(zip.headers.get("content-type").value_or(""), "application/zip");
  const auto page = serve_archive_file("/archives/maps/", "", tree.path);
  EXPECT_EQ(page.headers.get("content-type").value_or(""), "text/html");
  const auto redirect = serve_archive_file("/archives/maps", "v=2", tree.path);
  EXPECT_EQ(redirect.headers.get("location").value_or(""), "/archives/maps/?v=2");
}

TEST(ArchiveFileServiceTest, ReadsFilesLargerThanOneChunkWhole) {
  TempFolder root;
  std::string big(3 * kArchiveReadChunk + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  root.write("archives/big.bin", big);
  const auto answer = serve_archive_file("/archives/big.bin", "", root.path);
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(answer.headers.get("content-type").value_or(""), "application/octet-stream");
  EXPECT_TRUE(answer.body == big);
}

// Runs the test in the tree's folder: the download route serves the working folder.
struct WorkingFolder {
  fs::path previous = fs::current_path();
  explicit WorkingFolder(const fs::path& folder) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(previous); }
};

std::string archive_post(const std::string& target, const std::string& signature, const std::string& extra = "") {
  return "POST " + target + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\nX-SIGNATURE: " + signature +
         "\r\n" + extra + "\r\n";
}

TEST(ServeArchiveTest, TicketChecksAndOneDownloadPerTicket) {
  ArchiveTree tree;
  WorkingFolder in_tree(tree.path);
  WebServerFixture server;
  RawHttpClient client(server.port);
  const std::string zip = std::string("PK\x03\x04zipped map");

  struct Refusal {
    std::string name;
    std::string request;
  };
  const std::vector<Refusal> refusals = {
      {"no header", "POST /archives/map.zip HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\n\r\n"},
      {"empty header", archive_post("/archives/map.zip", "")},
      {"not a ticket", archive_post("/archives/map.zip", "hello")},
      {"bad signature", archive_post("/archives/map.zip", "1700000000-5-ffff")},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    const auto answer = client.request(r.request);
    EXPECT_EQ(answer.result_int(), 403);
    EXPECT_EQ(answer.body(), "ACCESS DENIED");
    EXPECT_EQ(answer[http::field::content_type], "text/plain; charset=utf-8");
  }

  // A byte above 126 is refused before any ticket check: the same ticket
  // (a fourth part does not change its key) still downloads afterwards.
  const std::string ticket = testing::make_ticket();
  auto answer = client.request(archive_post("/archives/map.zip", ticket + "-\xff"));
  EXPECT_EQ(answer.result_int(), 403);
  EXPECT_EQ(answer.body(), "ACCESS DENIED");

  // A range asked for is ignored: the whole file comes with 200.
  answer = client.request(archive_post("/archives/map.zip", ticket, "Range: bytes=0-1\r\n"));
  EXPECT_EQ(answer.result_int(), 200);
  EXPECT_EQ(answer.body(), zip);
  EXPECT_EQ(answer[http::field::content_type], "application/zip");
  EXPECT_EQ(answer[http::field::access_control_allow_origin], "*");

  answer = client.request(archive_post("/archives/map.zip", ticket));
  EXPECT_EQ(answer.result_int(), 403);
  EXPECT_EQ(answer.body(), "ACCESS DENIED");
  // The download's key does not use up the ticket's WebSocket key.
  const auto valid_until = crypto::verify_ticket_valid_until(ticket, testing::test_crypto());
  ASSERT_TRUE(valid_until);
  EXPECT_TRUE(claim_ticket_once(std::string(kWebSocketTicketPrefix) + *crypto::canonical_ticket_text(ticket),
                                std::chrono::system_clock::time_point(std::chrono::seconds(*valid_until))));

  // Every answer of the file service uses the ticket up, a refusal included.
  struct UsedUp {
    std::string target;
    unsigned status;
  };
  for (const UsedUp& u : std::vector<UsedUp>{{"/archives/missing.zip", 404},
                                             {"/archives/../secret.txt", 404},
                                             {"/archives/%2e%2e/secret.txt", 404},
                                             {"/archives/link_out.txt", 404},
                                             {"/archives/maps", 307}}) {
    SCOPED_TRACE(u.target);
    const std::string used = testing::make_ticket();
    answer = client.request(archive_post(u.target, used));
    EXPECT_EQ(answer.result_int(), u.status);
    if (u.status == 307) {
      EXPECT_EQ(answer[http::field::location], "/archives/maps/");
    }
    answer = client.request(archive_post("/archives/map.zip", used));
    EXPECT_EQ(answer.result_int(), 403);
    EXPECT_EQ(answer.body(), "ACCESS DENIED");
  }
}

}  // namespace
}  // namespace velmoran::web_server

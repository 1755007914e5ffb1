// Bans in the local store: written and lifted by the repository's BanUser
// request, and read back at start-up with the ended ones pruned.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>

#include "modules/authentication/repository.h"
#include "modules/authentication/stored_bans.h"

namespace velmoran::modules::authentication {
namespace {

// Exercises bans against a real SQLite file whose name carries the process id. Requests go through
// the repository handler, reopen() replaces the client with a new one on the same path, and live()
// loads the bans for a given time. What a test reads after reopen() must therefore have come from
// the file.
class StoredBans : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() / ("velmoran_bans_" + std::to_string(::getpid()) + ".sqlite"))
                .string();
    reopen();
  }
  void TearDown() override {
    client_.reset();
    std::error_code ignored;
    // SQLite may keep "-wal" and "-shm" files beside the database, so they go too. The client is
    // released first so the files are no longer in use.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + suffix, ignored);
  }
  void reopen() {
    // Releases the old connection before the path is opened again; on the first call, from SetUp,
    // there is none and this does nothing.
    client_.reset();
    backend::LocalStoreOptions options;
    options.path = path_;
    options.store_secret = "test store secret";
    options.private_data_secret = "unused";
    auto opened = backend::open_local_store(options);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    client_ = std::move(*opened);
  }
  void request(request::BanUser ban) {
    (void)handle_repository_request(*client_, RepositoryRequest{std::move(ban)}, false);
  }
  std::vector<std::pair<std::string, double>> live(double now) {
    auto bans = load_live_bans(*client_, now);
    EXPECT_TRUE(bans.has_value());
    std::vector<std::pair<std::string, double>> out;
    for (const auto& b : *bans) out.emplace_back(b.uid, b.until_utc);
    // Sorting by uid keeps the comparisons independent of the order in which rows are loaded.
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string path_;
  std::unique_ptr<backend::SqliteLocalClient> client_;
};

TEST_F(StoredBans, OutliveTheStoreConnectionAndEndedOnesArePruned) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  request({"alice", 2000.0, false});
  request({"bob", 500.0, false});
  request({"carol", kInf, false});
  request({"dave", 3000.0, false});
  // Lifts a ban that would otherwise last until 3000, so dave's absence at 1000 can only come from
  // this request.
  request({"dave", 0.0, true});
  request({"alice", 1500.0, false});  // an earlier second ban replaces the first
  // An unrelated row with a similar key is left alone.
  ASSERT_TRUE(backend::local_store_set(*client_, "banner", "x").has_value());
  reopen();
  EXPECT_EQ(live(1000.0), (std::vector<std::pair<std::string, double>>{{"alice", 1500.0}, {"carol", kInf}}));
  EXPECT_FALSE(backend::local_store_get(*client_, "ban:bob").has_value()) << "the ended ban's row is deleted";
  EXPECT_TRUE(backend::local_store_get(*client_, "banner").has_value());
  // Here the time equals alice's end exactly, so a ban counts only while its end is later than
  // now.
  EXPECT_EQ(live(1500.0), (std::vector<std::pair<std::string, double>>{{"carol", kInf}}))
      << "a ban whose end has come is over";
}

}  // namespace
}  // namespace velmoran::modules::authentication

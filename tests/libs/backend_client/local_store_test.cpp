// The sealed key/value store on a real SQLite file in a fresh folder.
#include "backend_client/local_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "backend_client/value_sealer.h"

namespace velmoran::backend {
namespace {

using ::testing::HasSubstr;

class LocalStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velmoran_store_" + std::to_string(std::random_device{}()) + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  LocalStoreOptions options() const {
    LocalStoreOptions o;
    o.path = (dir_ / "data.sqlite").string();
    o.backend_address = "http://127.0.0.1:9";
    o.store_secret = "store-secret";
    o.private_data_secret = "data-secret";
    return o;
  }

  std::unique_ptr<SqliteLocalClient> open() {
    auto client = open_local_store(options());
    EXPECT_TRUE(client.has_value()) << client.error();
    return client ? std::move(*client) : nullptr;
  }

  // Runs one query on the file beside the client and gives its rows as text.
  std::vector<std::vector<std::string>> query(const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(options().path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, i));
        row.emplace_back(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return rows;
  }

  std::filesystem::path dir_;
};

TEST_F(LocalStoreTest, ReopenKeepsTheSecretKeyRowAndTheValuesOfEarlierRuns) {
  std::string first_secret_row;
  {
    auto client = open();
    ASSERT_TRUE(client);
    ASSERT_TRUE(local_store_set(*client, "guest:1", "{\"a\":1}").has_value());
    const auto rows = query("SELECT key, value FROM keyvalue_crypt WHERE key = 'c2VjcmV0X2tleQ'");
    ASSERT_EQ(rows.size(), 1u);
    first_secret_row = rows[0][1];
    EXPECT_EQ(first_secret_row.size(), 36u + kSealOverheadBytes);
    auto uuid = local_store_get(*client, "secret_key");
    ASSERT_TRUE(uuid.has_value());
    EXPECT_THAT(*uuid, ::testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
  }
  // A second run finds the row and opens the first run's values.
  auto client = open();
  ASSERT_TRUE(client);
  EXPECT_EQ(query("SELECT value FROM keyvalue_crypt WHERE key = 'c2VjcmV0X2tleQ'")[0][0], first_secret_row);
  EXPECT_EQ(query("SELECT COUNT(*) FROM keyvalue_crypt")[0][0], "2");
  auto value = local_store_get(*client, "guest:1");
  ASSERT_TRUE(value.has_value()) << value.error().message;
  EXPECT_EQ(*value, "{\"a\":1}");
  EXPECT_EQ(query("PRAGMA journal_mode")[0][0], "wal");
  EXPECT_EQ(query("SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'key_index'").size(), 1u);
}

TEST_F(LocalStoreTest, SetGetDeleteKeepRowIdsAndSealEveryValue) {
  auto client = open();
  ASSERT_TRUE(client);
  for (const std::string& value : {std::string(), std::string("x"), std::string(1000, 'v')}) {
    ASSERT_EQ(*local_store_set(*client, "k", value), 1);
    const auto rows = query("SELECT id, value FROM keyvalue_crypt WHERE key = 'aw'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1].size(), value.size() + 56);
    EXPECT_EQ(rows[0][0], query("SELECT MAX(id) FROM keyvalue_crypt")[0][0]) << "row id kept on replace";
    EXPECT_EQ(*local_store_get(*client, "k"), value);
  }
  EXPECT_EQ(query("SELECT id FROM keyvalue_crypt WHERE key = 'aw'")[0][0], "2") << "still the row made first";
  // Fresh nonce per value: the same plaintext seals differently.
  ASSERT_TRUE(local_store_set(*client, "k2", "same").has_value());
  ASSERT_TRUE(local_store_set(*client, "k3", "same").has_value());
  EXPECT_NE(query("SELECT value FROM keyvalue_crypt WHERE key = 'azI'")[0][0],
            query("SELECT value FROM keyvalue_crypt WHERE key = 'azM'")[0][0]);
  // Non-ASCII keys are the unpadded base64 of their UTF-8 bytes.
  EXPECT_EQ(local_store_key("é"), "w6k");
  ASSERT_TRUE(local_store_set(*client, "é", "v").has_value());
  EXPECT_EQ(query("SELECT COUNT(*) FROM keyvalue_crypt WHERE key = 'w6k'")[0][0], "1");

  EXPECT_EQ(local_store_get(*client, "never").error().kind, StoreError::Kind::no_row);
  EXPECT_TRUE(local_store_delete(*client, "k").has_value());
  EXPECT_TRUE(local_store_delete(*client, "k").has_value()) << "deleting an absent key succeeds";
  EXPECT_EQ(local_store_get(*client, "k").error().kind, StoreError::Kind::no_row);
}

TEST_F(LocalStoreTest, AValueThatDoesNotOpenIsAReadFailure) {
  auto client = open();
  ASSERT_TRUE(client);
  ASSERT_TRUE(local_store_set(*client, "k", "secret value").has_value());
  struct Case {
    const char* name;
    const char* sql;
  };
  const Case cases[] = {
      {"one flipped cipher byte", "UPDATE keyvalue_crypt SET value = substr(value, 1, 56) || (CASE WHEN substr(value, 57, 1) = x'00' THEN x'01' ELSE x'00' END) || substr(value, 58) WHERE key = 'aw'"},
      {"shorter than the tag", "UPDATE keyvalue_crypt SET value = x'0102' WHERE key = 'aw'"},
      {"written without sealing", "UPDATE keyvalue_crypt SET value = CAST('plain text that is long enough to pass all the length checks of a seal' AS BLOB) WHERE key = 'aw'"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(local_store_set(*client, "k", "secret value").has_value());
    query(c.sql);
    auto read = local_store_get(*client, "k");
    ASSERT_FALSE(read.has_value()) << c.name;
    EXPECT_EQ(read.error().kind, StoreError::Kind::unseal) << c.name;
    // A prefix read leaves the damaged row out and keeps the others.
    ASSERT_TRUE(local_store_set(*client, "kept", "other value").has_value());
    const auto rows = local_store_entries_with_prefix(*client, "k");
    ASSERT_TRUE(rows.has_value()) << c.name;
    ASSERT_EQ(rows->size(), 1u) << c.name;
    EXPECT_EQ((*rows)[0], std::make_pair(std::string("kept"), std::string("other value"))) << c.name;
  }
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A store opened with another secret than the one that sealed it stops the
// open before anything is written, with the text that names the remedy; the
// old secret opens it again with every value.
TEST_F(LocalStoreTest, AnotherSecretStopsTheOpenAndLeavesTheFileUntouched) {
  {
    auto client = open();
    ASSERT_TRUE(client);
    ASSERT_TRUE(local_store_set(*client, "guest:1", "kept").has_value());
  }
  const std::filesystem::path file = options().path;
  const std::string before = file_bytes(file);
  ASSERT_FALSE(before.empty());
  LocalStoreOptions other = options();
  other.store_secret = "another-secret";
  auto foreign = open_local_store(other);
  ASSERT_FALSE(foreign.has_value());
  EXPECT_THAT(foreign.error(), HasSubstr("data.sqlite was sealed with another server.store_secret: restore the old "
                                         "secret or move the file away"));
  EXPECT_EQ(file_bytes(file), before) << "nothing written";
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal") && std::filesystem::file_size(file.string() + "-wal") > 0)
      << "nothing journalled";

  // A damaged check row is named as such; the file stays as it was too.
  auto client = open();
  ASSERT_TRUE(client);
  EXPECT_EQ(*local_store_get(*client, "guest:1"), "kept");
  client.reset();
  query("UPDATE keyvalue_crypt SET value = x'0102' WHERE key = 'c2VjcmV0X2tleQ'");
  auto damaged = open_local_store(options());
  ASSERT_FALSE(damaged.has_value());
  EXPECT_THAT(damaged.error(), HasSubstr("data.sqlite holds a damaged secret_key row: move the file away"));
}

// Every run seals under the store's one salt: however many runs wrote the
// stored bans, opening the store and reading them all costs one key.
TEST_F(LocalStoreTest, OneKeyDerivationOpensTheStoreWhateverItsAge) {
  for (const int runs : {1, 12}) {
    SCOPED_TRACE(runs);
    std::filesystem::remove(options().path);
    for (int run = 0; run < runs; ++run) {
      auto client = open();
      ASSERT_TRUE(client);
      ASSERT_TRUE(local_store_set(*client, "ban:user" + std::to_string(run), "{}").has_value());
      EXPECT_EQ(local_store_key_derivations(*client), 1u);
    }
    auto client = open();
    ASSERT_TRUE(client);
    const auto bans = local_store_entries_with_prefix(*client, "ban:");
    ASSERT_TRUE(bans.has_value());
    EXPECT_EQ(bans->size(), static_cast<std::size_t>(runs));
    EXPECT_EQ(local_store_key_derivations(*client), 1u);
    const auto salts = query("SELECT COUNT(DISTINCT substr(value, 1, 16)) FROM keyvalue_crypt");
    EXPECT_EQ(salts[0][0], "1");
  }
}

// Values that earlier builds sealed under a salt of their run open under
// their own key once; each is then sealed again under the store salt, so the
// next run derives nothing for them. Both reads do it: one key, and a prefix.
TEST_F(LocalStoreTest, ValuesUnderOldSaltsAreSealedAgainUnderTheStoreSaltWhenRead) {
  open().reset();
  // Three values of three earlier runs, each under a salt of its own.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(options().path.c_str(), &db), SQLITE_OK);
  for (const std::string key : {"one:a", "scan:b", "scan:c"}) {
    auto old_run = ValueSealer::create(options().store_secret);
    const auto sealed = old_run->seal("value of " + key);
    const std::string stored = local_store_key(key);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO keyvalue_crypt (key, value) VALUES (?1, ?2)", -1, &insert, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(insert, 1, stored.data(), static_cast<int>(stored.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 2, sealed->data(), static_cast<int>(sealed->size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
  }
  sqlite3_close(db);
  EXPECT_EQ(query("SELECT COUNT(DISTINCT substr(value, 1, 16)) FROM keyvalue_crypt")[0][0], "4");

  {
    auto client = open();
    ASSERT_TRUE(client);
    EXPECT_EQ(*local_store_get(*client, "one:a"), "value of one:a");
    const auto scanned = local_store_entries_with_prefix(*client, "scan:");
    ASSERT_TRUE(scanned.has_value());
    EXPECT_EQ(scanned->size(), 2u);
    for (const auto& [key, value] : *scanned) EXPECT_EQ(value, "value of " + key);
    EXPECT_EQ(local_store_key_derivations(*client), 4u) << "the store key and one per old salt";
  }
  EXPECT_EQ(query("SELECT COUNT(DISTINCT substr(value, 1, 16)) FROM keyvalue_crypt")[0][0], "1");
  auto client = open();
  ASSERT_TRUE(client);
  EXPECT_EQ(*local_store_get(*client, "one:a"), "value of one:a");
  EXPECT_EQ(local_store_entries_with_prefix(*client, "scan:")->size(), 2u);
  EXPECT_EQ(local_store_key_derivations(*client), 1u);
}

TEST_F(LocalStoreTest, AnUnusableFileOrMissingSecretFailsTheOpenNamingTheCause) {
  const std::string path = options().path;
  {
    std::ofstream junk(path, std::ios::binary);
    junk << std::string(4096, 'j');
  }
  auto bad = open_local_store(options());
  ASSERT_FALSE(bad.has_value());
  EXPECT_THAT(bad.error(), HasSubstr(path));
  EXPECT_THAT(bad.error(), HasSubstr("file is not a database"));

  LocalStoreOptions missing = options();
  missing.path = (dir_ / "no" / "such" / "dir" / "data.sqlite").string();
  auto unopenable = open_local_store(missing);
  ASSERT_FALSE(unopenable.has_value());
  EXPECT_THAT(unopenable.error(), HasSubstr(missing.path));

  LocalStoreOptions no_secret = options();
  no_secret.store_secret.clear();
  EXPECT_THAT(open_local_store(no_secret).error(), HasSubstr("server.store_secret"));
  no_secret = options();
  no_secret.private_data_secret.clear();
  EXPECT_THAT(open_local_store(no_secret).error(), HasSubstr("server.private_data_secret"));
}

TEST(ValueSealerTest, KeysAreCachedPerSaltWithinTheirBound) {
  auto sealer = ValueSealer::create("secret");
  ASSERT_TRUE(sealer.has_value());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sealer->seal("v").has_value());
  EXPECT_EQ(sealer->derivations(), 1u) << "one salt for every value sealed";
  EXPECT_EQ(sealer->cached_keys(), 0u);
  // Values under other salts each add one key, up to the bound.
  for (std::size_t i = 0; i < ValueSealer::kKeyCacheCapacity + 2; ++i) {
    auto other_run = ValueSealer::create("secret");
    const auto sealed = other_run->seal("old " + std::to_string(i));
    EXPECT_FALSE(sealer->sealed_under_store_salt(*sealed));
    auto opened = sealer->unseal(*sealed);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, "old " + std::to_string(i));
  }
  EXPECT_EQ(sealer->cached_keys(), ValueSealer::kKeyCacheCapacity);
  const auto own = sealer->seal("still mine");
  EXPECT_TRUE(sealer->sealed_under_store_salt(*own));
  EXPECT_EQ(*sealer->unseal(*own), "still mine");
  EXPECT_EQ(sealer->derivations(), 1u + ValueSealer::kKeyCacheCapacity + 2) << "the store key was never evicted";

  // Taking over another salt as the store's seals under it from then on.
  auto other = ValueSealer::create("secret");
  const auto theirs = other->seal("theirs");
  sealer->use_store_salt(*ValueSealer::salt_of(*theirs));
  EXPECT_TRUE(sealer->sealed_under_store_salt(*theirs));
  EXPECT_EQ(*sealer->unseal(*sealer->seal("now theirs")), "now theirs");
  EXPECT_EQ(ValueSealer::salt_of(*sealer->seal("x")), ValueSealer::salt_of(*theirs));
}

}  // namespace
}  // namespace velmoran::backend

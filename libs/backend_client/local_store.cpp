#include "backend_client/local_store.h"

#include <sodium.h>
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <vector>

#include "backend_client/value_sealer.h"

namespace velmoran::backend {
namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS keyvalue_crypt (\n"
    "id INTEGER PRIMARY KEY,\n"
    "key VARCHAR UNIQUE,\n"
    "value BLOB\n"
    ")";
constexpr const char* kCreateIndex = "CREATE UNIQUE INDEX IF NOT EXISTS key_index ON keyvalue_crypt (key)";
constexpr const char* kInsert = "INSERT OR IGNORE INTO keyvalue_crypt (key, value) VALUES (?1, ?2)";
constexpr const char* kUpdate = "UPDATE keyvalue_crypt SET value = ?2 WHERE key = ?1";
constexpr const char* kSelect = "SELECT value FROM keyvalue_crypt WHERE key = :key LIMIT 1";
constexpr const char* kDelete = "DELETE FROM keyvalue_crypt WHERE key = ?1";
// Replaces a value only while the row still holds the bytes that were read.
constexpr const char* kReseal = "UPDATE keyvalue_crypt SET value = ?2 WHERE key = ?1 AND value = ?3";

enum Statement {
  kBegin,
  kCommit,
  kRollback,
  kInsertRow,
  kUpdateRow,
  kSelectRow,
  kDeleteRow,
  kResealRow,
  kStatementCount
};
constexpr std::array<const char*, kStatementCount> kStatementTexts = {
    "BEGIN IMMEDIATE", "COMMIT", "ROLLBACK", kInsert, kUpdate, kSelect, kDelete, kReseal};

// 36-character lower-case text of a random version-4 UUID.
std::string random_uuid_text() {
  std::array<unsigned char, 16> bytes;
  randombytes_buf(bytes.data(), bytes.size());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xF];
  }
  return text;
}

}  // namespace

struct SqliteLocalClient::Impl {
  BackendEndpoint backend;
  std::string path;
  sqlite3* db = nullptr;
  std::array<sqlite3_stmt*, kStatementCount> statements{};
  ValueSealer sealer;

  explicit Impl(ValueSealer s) : sealer(std::move(s)) {}
  ~Impl() {
    for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
    if (db) sqlite3_close_v2(db);
  }

  StoreError database_error(const char* what) const {
    return {StoreError::Kind::database, std::string(what) + ": " + sqlite3_errmsg(db)};
  }

  // Runs a prepared statement to completion; SQLITE_DONE is success.
  bool run(Statement which) {
    sqlite3_stmt* statement = statements[which];
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE;
  }

  void bind_key_value(sqlite3_stmt* statement, const std::string& key, const std::string* value) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) sqlite3_bind_blob(statement, 2, value->data(), static_cast<int>(value->size()), SQLITE_STATIC);
  }

  // Inserts the row when missing, then writes the value: an existing key keeps its row id.
  Expected<int, StoreError> put(const std::string& stored_key, const std::string& sealed) {
    bind_key_value(statements[kInsertRow], stored_key, &sealed);
    if (!run(kInsertRow)) return Unexpected{database_error("insert")};
    bind_key_value(statements[kUpdateRow], stored_key, &sealed);
    if (!run(kUpdateRow)) return Unexpected{database_error("update")};
    return sqlite3_changes(db);
  }

  // The stored bytes of a row, as they are (not opened).
  Expected<std::string, StoreError> read_sealed(const std::string& stored_key) {
    return transaction<std::string>([&]() -> Expected<std::string, StoreError> {
      sqlite3_stmt* select = statements[kSelectRow];
      sqlite3_reset(select);
      sqlite3_clear_bindings(select);
      sqlite3_bind_text(select, sqlite3_bind_parameter_index(select, ":key"), stored_key.data(),
                        static_cast<int>(stored_key.size()), SQLITE_STATIC);
      const int rc = sqlite3_step(select);
      if (rc == SQLITE_DONE) {
        sqlite3_reset(select);
        return Unexpected{StoreError{StoreError::Kind::no_row, "no row"}};
      }
      if (rc != SQLITE_ROW) {
        StoreError error = database_error("select");
        sqlite3_reset(select);
        return Unexpected{std::move(error)};
      }
      const auto* data = static_cast<const char*>(sqlite3_column_blob(select, 0));
      std::string bytes(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
      sqlite3_reset(select);
      return bytes;
    });
  }

  // A stored value (stored key, the bytes read, the plaintext they opened to).
  struct Opened {
    std::string stored_key;
    std::string sealed;
    std::string plaintext;
  };

  // Seals again under the store salt the values that were read under
  // another one (written by earlier builds, which drew a salt per run), so
  // that each old salt costs its derivation once. Best effort, in one
  // transaction: a value changed since it was read is left alone, and a
  // failure leaves the old sealing, which still opens.
  void reseal_old_values(const std::vector<const Opened*>& values) {
    std::vector<std::pair<const Opened*, std::string>> fresh;
    for (const Opened* value : values) {
      if (sealer.sealed_under_store_salt(value->sealed)) continue;
      auto sealed = sealer.seal(value->plaintext);
      if (sealed) fresh.emplace_back(value, std::move(*sealed));
    }
    if (fresh.empty()) return;
    (void)transaction<bool>([&]() -> Expected<bool, StoreError> {
      sqlite3_stmt* update = statements[kResealRow];
      for (const auto& [value, sealed] : fresh) {
        bind_key_value(update, value->stored_key, &sealed);
        sqlite3_bind_blob(update, 3, value->sealed.data(), static_cast<int>(value->sealed.size()), SQLITE_STATIC);
        if (!run(kResealRow)) return Unexpected{database_error("reseal")};
      }
      return true;
    });
  }

  // Wraps `body` in BEGIN IMMEDIATE ... COMMIT; a failure rolls back.
  template <class T, class Body>
  Expected<T, StoreError> transaction(Body&& body) {
    if (!run(kBegin)) return Unexpected{database_error("begin")};
    Expected<T, StoreError> result = body();
    if (!result.has_value()) {
      run(kRollback);
      return result;
    }
    if (!run(kCommit)) {
      StoreError error = database_error("commit");
      run(kRollback);
      return Unexpected{std::move(error)};
    }
    return result;
  }
};

SqliteLocalClient::SqliteLocalClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqliteLocalClient::~SqliteLocalClient() = default;

std::string local_store_key(std::string_view key) {
  const int variant = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
  std::string encoded(sodium_base64_encoded_len(key.size(), variant), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                    variant);
  encoded.resize(std::char_traits<char>::length(encoded.c_str()));
  return encoded;
}

namespace {
std::string open_failure_prefix(const std::string& path) { return "cannot open the local store \"" + path + "\": "; }
}  // namespace

Expected<std::unique_ptr<SqliteLocalClient>> open_local_store(const LocalStoreOptions& options) {
  auto client = open_local_store_file(options);
  if (!client) return client;
  auto finished = finish_local_store_open(**client);
  if (!finished) return fail(finished.error());
  return client;
}

Expected<std::unique_ptr<SqliteLocalClient>> open_local_store_file(const LocalStoreOptions& options) {
  const std::string where = open_failure_prefix(options.path);
  if (options.store_secret.empty()) return fail(where + "the setting server.store_secret is empty");
  if (options.private_data_secret.empty()) return fail(where + "the setting server.private_data_secret is empty");
  auto sealer = ValueSealer::create(options.store_secret);
  if (!sealer) return fail(where + sealer.error());

  auto impl = std::make_unique<SqliteLocalClient::Impl>(std::move(*sealer));
  impl->backend = {options.backend_address, options.private_data_secret, options.fetch_timeout,
                   options.abandon_fetch};
  impl->path = options.path;
  const int rc = sqlite3_open_v2(options.path.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    return fail(where + (impl->db ? sqlite3_errmsg(impl->db) : sqlite3_errstr(rc)));
  }
  sqlite3_extended_result_codes(impl->db, 1);
  sqlite3_busy_timeout(impl->db, static_cast<int>(options.busy_timeout.count()));
  return std::make_unique<SqliteLocalClient>(std::move(impl));
}

Expected<bool> finish_local_store_open(SqliteLocalClient& client) {
  auto& impl = client.impl();
  const std::string where = open_failure_prefix(impl.path);
  // The journal mode answers with the mode in force; anything but "wal" means the file is not usable as ours.
  sqlite3_stmt* journal = nullptr;
  if (sqlite3_prepare_v2(impl.db, "PRAGMA journal_mode=WAL", -1, &journal, nullptr) != SQLITE_OK) {
    return fail(where + sqlite3_errmsg(impl.db));
  }
  const int journal_rc = sqlite3_step(journal);
  const std::string mode =
      journal_rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(journal, 0)) : std::string();
  sqlite3_finalize(journal);
  if (journal_rc != SQLITE_ROW) return fail(where + sqlite3_errmsg(impl.db));
  if (mode != "wal") return fail(where + "the journal cannot be switched to WAL (mode " + mode + ")");

  for (const char* sql : {"PRAGMA synchronous=FULL", kCreateTable, kCreateIndex}) {
    char* message = nullptr;
    if (sqlite3_exec(impl.db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : sqlite3_errmsg(impl.db);
      sqlite3_free(message);
      return fail(where + text);
    }
  }
  for (std::size_t i = 0; i < kStatementCount; ++i) {
    if (sqlite3_prepare_v3(impl.db, kStatementTexts[i], -1, SQLITE_PREPARE_PERSISTENT, &impl.statements[i],
                           nullptr) != SQLITE_OK) {
      return fail(where + sqlite3_errmsg(impl.db));
    }
  }

  // The `secret_key` row is the store's check row: its salt is the store
  // salt, and it opens only with the secret that sealed the file. A first
  // open of a new file leaves a random one; a later open reads it before
  // anything is written, so a file sealed with another secret stops the open
  // untouched.
  const std::string secret_key = local_store_key("secret_key");
  auto check_row = impl.read_sealed(secret_key);
  if (!check_row && check_row.error().kind == StoreError::Kind::no_row) {
    auto sealed_uuid = impl.sealer.seal(random_uuid_text());
    if (!sealed_uuid) return fail(where + sealed_uuid.error());
    auto inserted = impl.transaction<int>([&]() -> Expected<int, StoreError> {
      impl.bind_key_value(impl.statements[kInsertRow], secret_key, &*sealed_uuid);
      if (!impl.run(kInsertRow)) return Unexpected{impl.database_error("insert")};
      return 0;
    });
    if (!inserted) return fail(where + inserted.error().message);
    check_row = impl.read_sealed(secret_key);
  }
  if (!check_row) return fail(where + check_row.error().message);
  const std::string file = std::filesystem::path(impl.path).filename().string();
  if (check_row->size() < kSealOverheadBytes) {
    return fail(where + file + " holds a damaged secret_key row: move the file away");
  }
  impl.sealer.use_store_salt(*ValueSealer::salt_of(*check_row));
  if (!impl.sealer.unseal(*check_row)) {
    return fail(where + file +
                " was sealed with another server.store_secret: restore the old secret or move the file away");
  }
  return true;
}

const BackendEndpoint& local_store_backend(const SqliteLocalClient& client) { return client.impl().backend; }

std::uint64_t local_store_key_derivations(const SqliteLocalClient& client) {
  return client.impl().sealer.derivations();
}

Expected<int, StoreError> local_store_set(SqliteLocalClient& client, std::string_view key, std::string_view value) {
  const StoreEntry entry{key, value};
  return local_store_set_all(client, std::span<const StoreEntry>(&entry, 1));
}

Expected<int, StoreError> local_store_set_all(SqliteLocalClient& client, std::span<const StoreEntry> entries) {
  auto& impl = client.impl();
  // Seal before the transaction: the derivation must not hold the write lock.
  std::vector<std::pair<std::string, std::string>> rows;
  rows.reserve(entries.size());
  for (const StoreEntry& entry : entries) {
    auto sealed = impl.sealer.seal(entry.value);
    if (!sealed) return Unexpected{StoreError{StoreError::Kind::database, sealed.error()}};
    rows.emplace_back(local_store_key(entry.key), std::move(*sealed));
  }
  return impl.transaction<int>([&]() -> Expected<int, StoreError> {
    int changed = 0;
    for (const auto& [stored_key, sealed] : rows) {
      auto put = impl.put(stored_key, sealed);
      if (!put) return put;
      changed += *put;
    }
    return changed;
  });
}

Expected<std::string, StoreError> local_store_get(SqliteLocalClient& client, std::string_view key) {
  auto& impl = client.impl();
  SqliteLocalClient::Impl::Opened opened{local_store_key(key), {}, {}};
  auto blob = impl.read_sealed(opened.stored_key);
  if (!blob) return blob;
  opened.sealed = std::move(*blob);
  auto plaintext = impl.sealer.unseal(opened.sealed);
  if (!plaintext) return Unexpected{StoreError{StoreError::Kind::unseal, plaintext.error()}};
  opened.plaintext = std::move(*plaintext);
  impl.reseal_old_values({&opened});
  return std::move(opened.plaintext);
}

Expected<std::vector<std::pair<std::string, std::string>>, StoreError> local_store_entries_with_prefix(
    SqliteLocalClient& client, std::string_view prefix) {
  using Rows = std::vector<std::pair<std::string, std::string>>;
  auto& impl = client.impl();
  sqlite3_stmt* scan = nullptr;
  if (sqlite3_prepare_v2(impl.db, "SELECT key, value FROM keyvalue_crypt", -1, &scan, nullptr) != SQLITE_OK) {
    return Unexpected{impl.database_error("prepare")};
  }
  auto sealed_rows = impl.transaction<Rows>([&]() -> Expected<Rows, StoreError> {
    Rows rows;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(scan)) == SQLITE_ROW) {
      const auto* stored = reinterpret_cast<const char*>(sqlite3_column_text(scan, 0));
      const std::string stored_key(stored ? stored : "", static_cast<std::size_t>(sqlite3_column_bytes(scan, 0)));
      // Keys are stored as base64 of the logical key.
      std::string key(stored_key.size(), '\0');
      std::size_t length = 0;
      if (sodium_base642bin(reinterpret_cast<unsigned char*>(key.data()), key.size(), stored_key.data(),
                            stored_key.size(), nullptr, &length, nullptr,
                            sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0) {
        continue;
      }
      key.resize(length);
      if (!key.starts_with(prefix)) continue;
      const auto* data = static_cast<const char*>(sqlite3_column_blob(scan, 1));
      rows.emplace_back(std::move(key),
                        std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(scan, 1))));
    }
    if (rc != SQLITE_DONE) return Unexpected{impl.database_error("select")};
    return rows;
  });
  sqlite3_finalize(scan);
  if (!sealed_rows) return sealed_rows;
  // A row that does not open is left out: one damaged row must not hide
  // every other row of the prefix (all the stored bans, say).
  using Opened = SqliteLocalClient::Impl::Opened;
  struct Read {
    std::string key;
    Opened value;
  };
  std::vector<Read> reads;
  reads.reserve(sealed_rows->size());
  for (auto& [key, sealed] : *sealed_rows) {
    auto plaintext = impl.sealer.unseal(sealed);
    if (!plaintext) continue;
    std::string stored_key = local_store_key(key);
    reads.push_back({std::move(key), Opened{std::move(stored_key), std::move(sealed), std::move(*plaintext)}});
  }
  std::vector<const Opened*> values;
  values.reserve(reads.size());
  for (const Read& read : reads) values.push_back(&read.value);
  impl.reseal_old_values(values);
  Rows opened;
  opened.reserve(reads.size());
  for (Read& read : reads) opened.emplace_back(std::move(read.key), std::move(read.value.plaintext));
  return opened;
}

Expected<bool, StoreError> local_store_delete(SqliteLocalClient& client, std::string_view key) {
  auto& impl = client.impl();
  const std::string stored_key = local_store_key(key);
  return impl.transaction<bool>([&]() -> Expected<bool, StoreError> {
    impl.bind_key_value(impl.statements[kDeleteRow], stored_key, nullptr);
    if (!impl.run(kDeleteRow)) return Unexpected{impl.database_error("delete")};
    return true;
  });
}

}  // namespace velmoran::backend

#pragma once
// The local key/value store: one SQLite file whose table `keyvalue_crypt`
// maps base64 keys to sealed values. Used by the repository worker thread only.
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend_client/private_data_fetch.h"
#include "utils/expected.h"

namespace velmoran::backend {

struct LocalStoreOptions {
  std::string path = "./data.sqlite";
  std::string backend_address;
  std::string store_secret;         // `server.store_secret`: seals the values
  std::string private_data_secret;  // `server.private_data_secret`: checks fetched data
  std::chrono::milliseconds fetch_timeout{30'000};
  std::chrono::milliseconds busy_timeout{5'000};
  // Handed to the backend endpoint: a fetch under way is given up once it answers true.
  std::function<bool()> abandon_fetch;
};

struct StoreError {
  enum class Kind { no_row, database, unseal };
  Kind kind;
  std::string message;  // never holds keys or values
};

// The store client: the backend endpoint and one SQLite connection with its
// prepared statements and value sealer. Closed when destroyed.
class SqliteLocalClient {
 public:
  struct Impl;
  explicit SqliteLocalClient(std::unique_ptr<Impl> impl);
  ~SqliteLocalClient();
  SqliteLocalClient(const SqliteLocalClient&) = delete;
  SqliteLocalClient& operator=(const SqliteLocalClient&) = delete;

  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Opens (creating when missing) the store file; WAL journal, synchronous
// FULL and a busy timeout; makes sure the table, its index and the
// `secret_key` row exist. Fails with a text naming the file and SQLite's
// error, or, for a file whose `secret_key` row does not open, "<file> was
// sealed with another server.store_secret: restore the old secret or move
// the file away", having written nothing.
//
// Every value is sealed under the salt of the `secret_key` row, the store
// salt, so the open derives one key however many runs wrote the file. A
// value read under another salt (sealed by an earlier build, which drew a
// salt per run) is sealed again under the store salt, so that its salt costs
// a derivation once.
Expected<std::unique_ptr<SqliteLocalClient>> open_local_store(const LocalStoreOptions& options);

// The two steps of open_local_store, for a caller that does other work while
// the second one runs: the checks of the secrets and the open (or creation)
// of the file; then the journal, settings, table, index and statements (a
// few disk syncs on a new file) and the check (or, in a new file, the
// making) of the `secret_key` row, which costs the store key's derivation
// (about a tenth of a second and 64 MiB).
// The client is not used for anything else before the second step answers.
Expected<std::unique_ptr<SqliteLocalClient>> open_local_store_file(const LocalStoreOptions& options);
Expected<bool> finish_local_store_open(SqliteLocalClient& client);

// The backend address and secret handed to the open.
const BackendEndpoint& local_store_backend(const SqliteLocalClient& client);

// How many value keys the client has derived since it was made.
std::uint64_t local_store_key_derivations(const SqliteLocalClient& client);

struct StoreEntry {
  std::string_view key;
  std::string_view value;
};

// Each operation is one BEGIN IMMEDIATE transaction, answered after COMMIT.
// set: stores the values (an existing key keeps its row and row id) and
// returns the number of rows changed.
Expected<int, StoreError> local_store_set(SqliteLocalClient& client, std::string_view key, std::string_view value);
Expected<int, StoreError> local_store_set_all(SqliteLocalClient& client, std::span<const StoreEntry> entries);
// get: the value, or no_row, or a database failure, or unseal when the stored
// bytes do not open (they are never handed out as they are).
Expected<std::string, StoreError> local_store_get(SqliteLocalClient& client, std::string_view key);
// Every row whose logical key starts with `prefix`, as (logical key, value),
// in no set order; one read transaction over the whole table. A row whose
// value does not open is left out.
Expected<std::vector<std::pair<std::string, std::string>>, StoreError> local_store_entries_with_prefix(
    SqliteLocalClient& client, std::string_view prefix);
// delete: succeeds also when the key has no row.
Expected<bool, StoreError> local_store_delete(SqliteLocalClient& client, std::string_view key);

// The stored form of a logical key: standard base64 without padding.
std::string local_store_key(std::string_view key);

}  // namespace velmoran::backend

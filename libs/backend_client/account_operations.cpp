#include "backend_client/account_operations.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>

#include "utils/panic.h"

namespace velmoran::backend {
namespace {

Unexpected<BackendError> ops_empty() { return Unexpected{BackendError::empty()}; }
Unexpected<BackendError> ops_refused() { return Unexpected{BackendError::response(0)}; }

template <class T>
bool ops_read_number(std::string_view& line, T& out) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  const char* end = line.data() + line.size();
  auto [next, error] = std::from_chars(line.data(), end, out);
  if (error != std::errc{} || next == line.data()) return false;
  line.remove_prefix(static_cast<std::size_t>(next - line.data()));
  return line.empty() || line.front() == ' ';
}

// The account's remembered operations: none when the row does not exist yet.
// A row that can't be read refuses the change (Empty): applying it without
// knowing whether it ran already could apply it twice.
Expected<std::vector<RecordedOperation>, BackendError> load_operations(SqliteLocalClient& client,
                                                                       std::string_view user_key) {
  auto bytes = local_store_get(client, operations_store_key(user_key));
  if (!bytes) {
    if (bytes.error().kind == StoreError::Kind::no_row) return std::vector<RecordedOperation>{};
    return ops_empty();
  }
  auto operations = read_operations(*bytes);
  if (!operations) return ops_empty();
  return std::move(*operations);
}

const RecordedOperation* find_operation(const std::vector<RecordedOperation>& operations, std::uint64_t id,
                                        OperationKind kind) {
  for (const RecordedOperation& op : operations) {
    if (op.id == id && op.kind == kind) return &op;
  }
  return nullptr;
}

void ops_remember(std::vector<RecordedOperation>& operations, RecordedOperation op) {
  operations.push_back(op);
  if (operations.size() > kRecordedOperations) {
    operations.erase(operations.begin(), operations.end() - static_cast<std::ptrdiff_t>(kRecordedOperations));
  }
}

// Writes the changed record (when there is one) and the operation row in one transaction.
Expected<bool, BackendError> ops_commit(SqliteLocalClient& client, std::string_view user_key, const UserData* record,
                                    const std::vector<RecordedOperation>& operations) {
  const std::string key = operations_store_key(user_key);
  const std::string text = write_operations(operations);
  std::string json;
  std::vector<StoreEntry> rows;
  if (record) {
    json = record->to_json();
    rows.push_back(StoreEntry{record->id, json});
  }
  rows.push_back(StoreEntry{key, text});
  if (!local_store_set_all(client, rows)) return ops_empty();
  return true;
}

}  // namespace

std::string operations_store_key(std::string_view user_key) {
  std::string key = "operations:";
  key.append(user_key);
  return key;
}

std::string write_operations(const std::vector<RecordedOperation>& operations) {
  std::string text;
  for (const RecordedOperation& op : operations) {
    text += std::to_string(op.id);
    text += ' ';
    text += std::to_string(static_cast<int>(op.kind));
    text += op.applied ? " 1 " : " 0 ";
    text += std::to_string(op.first);
    text += ' ';
    text += std::to_string(op.second);
    text += '\n';
  }
  return text;
}

Expected<std::vector<RecordedOperation>> read_operations(std::string_view text) {
  std::vector<RecordedOperation> operations;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return fail("an operation line without its end");
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    RecordedOperation op;
    int kind = 0;
    int applied = 0;
    if (!ops_read_number(line, op.id) || !ops_read_number(line, kind) || !ops_read_number(line, applied) ||
        !ops_read_number(line, op.first) || !ops_read_number(line, op.second) || !line.empty()) {
      return fail("a malformed operation line");
    }
    if (kind != 1 && kind != 2) return fail("an unknown operation kind");
    if (applied != 0 && applied != 1) return fail("a malformed operation line");
    op.kind = static_cast<OperationKind>(kind);
    op.applied = applied == 1;
    operations.push_back(op);
  }
  if (operations.size() > kRecordedOperations) return fail("too many operations");
  return operations;
}

std::uint64_t new_operation_id() {
  // Safe to call again and from any thread; the generator needs it once.
  if (sodium_init() < 0) panic("libsodium cannot be initialised");
  std::uint64_t id = 0;
  while (id == 0) randombytes_buf(&id, sizeof id);
  return id;
}

Expected<CoinBalance, BackendError> add_coins_once(SqliteLocalClient& client, std::string_view user_key,
                                                   std::int32_t amount, std::uint64_t operation_id) {
  if (operation_id == 0) return add_coins(client, user_key, amount);
  auto record = load_user_data(client, user_key);
  if (!record) return Unexpected{record.error()};
  auto operations = load_operations(client, user_key);
  if (!operations) return Unexpected{operations.error()};
  if (const RecordedOperation* done = find_operation(*operations, operation_id, OperationKind::add_coins)) {
    if (!done->applied) return ops_refused();
    return CoinBalance{done->first, done->second};
  }

  const std::int64_t balance = std::int64_t{record->coins} + amount;
  const bool refuse = (amount < 0 && balance < 0) || balance > std::numeric_limits<std::int32_t>::max();
  if (refuse) {
    // The refusal is remembered too: a repeat must not go through later, once
    // the balance has grown.
    ops_remember(*operations, {operation_id, OperationKind::add_coins, false, record->coins, record->coins_age});
    auto stored = ops_commit(client, user_key, nullptr, *operations);
    if (!stored) return Unexpected{stored.error()};
    return ops_refused();
  }
  record->coins = static_cast<std::int32_t>(balance);
  record->coins_age = static_cast<std::int32_t>(static_cast<std::uint32_t>(record->coins_age) + 1u);
  ops_remember(*operations, {operation_id, OperationKind::add_coins, true, record->coins, record->coins_age});
  auto stored = ops_commit(client, user_key, &*record, *operations);
  if (!stored) return Unexpected{stored.error()};
  return CoinBalance{record->coins, record->coins_age};
}

Expected<bool, BackendError> increase_prestige(SqliteLocalClient& client, std::string_view user_key,
                                               const std::vector<PrestigeSkin>& skins, std::uint64_t operation_id) {
  auto record = load_user_data(client, user_key);
  if (!record) return Unexpected{record.error()};
  Expected<std::vector<RecordedOperation>, BackendError> operations = std::vector<RecordedOperation>{};
  if (operation_id != 0) {
    operations = load_operations(client, user_key);
    if (!operations) return Unexpected{operations.error()};
    if (const RecordedOperation* done =
            find_operation(*operations, operation_id, OperationKind::increase_prestige)) {
      if (!done->applied) return ops_refused();
      return false;
    }
  }

  if (record->prestige >= kMaxPrestige) {
    if (operation_id == 0) return ops_refused();
    ops_remember(*operations, {operation_id, OperationKind::increase_prestige, false, record->prestige, 0});
    auto stored = ops_commit(client, user_key, nullptr, *operations);
    if (!stored) return Unexpected{stored.error()};
    return ops_refused();
  }
  record->prestige += 1;
  record->level = 0;
  record->experience = 0;
  for (const PrestigeSkin& grant : skins) {
    auto& owned = record->unlocked_item_skins[grant.item_kind];
    if (std::find(owned.begin(), owned.end(), grant.skin) == owned.end()) owned.push_back(grant.skin);
  }
  for (auto& [item, owned] : record->unlocked_item_skins) std::sort(owned.begin(), owned.end());
  if (operation_id != 0) {
    ops_remember(*operations, {operation_id, OperationKind::increase_prestige, true, record->prestige, 0});
    auto stored = ops_commit(client, user_key, &*record, *operations);
    if (!stored) return Unexpected{stored.error()};
  } else {
    auto stored = store_user_data(client, *record);
    if (!stored) return Unexpected{stored.error()};
  }
  return false;
}

}  // namespace velmoran::backend

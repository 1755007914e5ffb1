#pragma once
// Account changes that a sender may send more than once (a retry after a lost
// answer, a worker retry, a resend after a restart): each carries an operation
// id made by its sender. The store keeps the answers of the account's last 256
// operations in a row of their own, written in the same transaction as the
// change, so a repeated id is answered as the first time and changes nothing,
// even when the process died after the commit and before the answer.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend_client/backend_error.h"
#include "backend_client/local_store.h"
#include "backend_client/user_data_operations.h"
#include "utils/expected.h"

namespace velmoran::backend {

inline constexpr std::size_t kRecordedOperations = 256;
// The most prestige an account can reach.
inline constexpr std::int32_t kMaxPrestige = 14;

enum class OperationKind : std::uint8_t { add_coins = 1, increase_prestige = 2 };

// One remembered answer: the operation's id and kind, whether it was applied
// (or refused), and the balance and age it answered for coins.
struct RecordedOperation {
  std::uint64_t id = 0;
  OperationKind kind = OperationKind::add_coins;
  bool applied = false;
  std::int32_t first = 0;
  std::int32_t second = 0;
  bool operator==(const RecordedOperation&) const = default;
};

// The store key of an account's operation row.
std::string operations_store_key(std::string_view user_key);

// The row's text form, one operation a line ("<id> <kind> <applied> <first>
// <second>"), oldest first, and its strict reading (nothing on any fault).
std::string write_operations(const std::vector<RecordedOperation>& operations);
Expected<std::vector<RecordedOperation>> read_operations(std::string_view text);

// A new operation id for a sender: 64 random bits, never 0 (0 means "none").
std::uint64_t new_operation_id();

// add_coins, applied at most once per id (0: every call applies). A repeated
// id answers what the first call answered, a refusal included.
Expected<CoinBalance, BackendError> add_coins_once(SqliteLocalClient& client, std::string_view user_key,
                                                   std::int32_t amount, std::uint64_t operation_id);

// One skin to grant with a prestige: the item kind and the skin's id.
struct PrestigeSkin {
  std::int32_t item_kind = 0;
  std::int32_t skin = 0;
};

// Prestige + 1 (refused with ResponseError{0} at kMaxPrestige), level and
// experience 0 and the skins added, in one transaction with the operation's
// answer. A repeated id answers as the first call and changes nothing.
Expected<bool, BackendError> increase_prestige(SqliteLocalClient& client, std::string_view user_key,
                                               const std::vector<PrestigeSkin>& skins, std::uint64_t operation_id);

}  // namespace velmoran::backend

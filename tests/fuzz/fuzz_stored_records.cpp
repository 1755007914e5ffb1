// libFuzzer target of the records that the local store keeps. The first input
// byte chooses the reader (modulo 7); the rest is what it reads:
//   0  an account record (UserData::from_json and the store row reader): a
//      record that reads writes a text that reads back to the same record and
//      is written again to the same bytes; the row reader takes exactly what
//      the record reader takes, when the bytes are UTF-8;
//   1  a sealed value opened with a fixed store secret; the salt (the first 16
//      bytes) is replaced by the sealer's own, so no input pays for a key
//      derivation. Nothing opens: no value made here was sealed;
//   2  a sealed value that was sealed at start-up, changed: the next byte
//      picks the value, then each pair of bytes (position, xor) changes one
//      byte after the salt, an odd last byte cuts that many bytes off the
//      end. It opens, to its plaintext, exactly when the bytes are unchanged;
//   3  a stored entity value: a value that reads, written again as the store
//      writes it, reads back to the same text;
//   4  an RFC 3339 date-time: one that reads, written by the formatter, reads
//      back to the same instant and is written again to the same text;
//   5  the authenticator's user record: one that reads writes a text that
//      reads back to the same record and is written again to the same bytes;
//   6  the rewards kept for an account: a list that reads writes a text that
//      reads back to the same list and is written again to the same bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend_client/json_value.h"
#include "backend_client/user_data.h"
#include "backend_client/user_data_operations.h"
#include "backend_client/utc_time.h"
#include "backend_client/value_sealer.h"
#include "fuzz_input.h"
#include "modules/authentication/authenticator_user_data.h"
#include "modules/authentication/reward_records.h"
#include "modules/authentication/user_entities.h"

namespace {

using velmoran::fuzz::broken;
namespace backend = velmoran::backend;
namespace auth = velmoran::modules::authentication;

constexpr std::string_view kStoreSecret = "fuzz store secret";

struct Sealed {
  std::string plaintext;
  std::string bytes;
};

struct SealerState {
  std::optional<backend::ValueSealer> sealer;
  std::vector<Sealed> values;
};

SealerState& sealer_state() {
  static SealerState state = [] {
    SealerState s;
    auto sealer = backend::ValueSealer::create(kStoreSecret);
    if (!sealer) broken("the sealer does not start");
    s.sealer.emplace(std::move(*sealer));
    for (std::string_view plaintext : {std::string_view(), std::string_view("\"a stored text\""),
                                       std::string_view("{\"id\":\"user-1\",\"coins\":5}")}) {
      auto bytes = s.sealer->seal(plaintext);
      if (!bytes || bytes->size() != plaintext.size() + backend::kSealOverheadBytes) broken("a value does not seal");
      s.values.push_back({std::string(plaintext), std::move(*bytes)});
    }
    return s;
  }();
  return state;
}

void account_record(std::string_view text) {
  const auto record = backend::UserData::from_json(text);
  const auto stored = backend::parse_stored_record(std::string(text));
  if (stored && (!record || !(*record == *stored))) broken("the row reader takes what the record reader refuses");
  if (!record) return;
  const std::string json = record->to_json();
  const auto again = backend::UserData::from_json(json);
  if (!again || !(*again == *record)) broken("an account record written again reads differently");
  if (again->to_json() != json) broken("an account record is not written to the same bytes twice");
  const auto stored_again = backend::parse_stored_record(json);
  if (!stored_again || !(*stored_again == *record)) broken("a written account record is refused as a row");
}

void unseal_unknown(std::string_view text) {
  SealerState& state = sealer_state();
  std::string sealed(text);
  const std::string& salt = state.values.front().bytes;
  std::copy_n(salt.begin(), std::min(sealed.size(), backend::kSealSaltBytes), sealed.begin());
  const auto opened = state.sealer->unseal(sealed);
  if (!opened) return;
  const bool known = std::any_of(state.values.begin(), state.values.end(),
                                 [&](const Sealed& value) { return value.bytes == sealed; });
  if (!known) broken("a value that was never sealed opens");
}

void unseal_changed(std::span<const std::uint8_t> input) {
  if (input.empty()) return;
  SealerState& state = sealer_state();
  const Sealed& original = state.values[input[0] % state.values.size()];
  std::string sealed = original.bytes;
  const auto edits = input.subspan(1);
  const std::size_t changeable = sealed.size() - backend::kSealSaltBytes;
  for (std::size_t i = 0; i + 1 < edits.size(); i += 2) {
    sealed[backend::kSealSaltBytes + edits[i] % changeable] ^= static_cast<char>(edits[i + 1]);
  }
  if (edits.size() % 2 == 1) sealed.resize(sealed.size() - std::min<std::size_t>(edits.back(), sealed.size()));
  const auto opened = state.sealer->unseal(sealed);
  if (sealed == original.bytes) {
    if (!opened || *opened != original.plaintext) broken("a sealed value does not open to its plaintext");
  } else if (opened) {
    broken("a changed sealed value opens");
  }
}

void entity_value(std::string_view text) {
  const auto value = auth::decode_entity_value(text);
  if (!value) return;
  std::string again;
  backend::append_json_string(again, *value);
  const auto reread = auth::decode_entity_value(again);
  if (!reread || *reread != *value) broken("an entity value written again reads differently");
}

void date_time(std::string_view text) {
  const auto time = backend::parse_rfc3339(text);
  if (!time) return;
  if (time->nanoseconds > 999'999'999) broken("a date-time reads with more than a second of nanoseconds");
  const std::string written = backend::format_rfc3339_utc(*time);
  const auto again = backend::parse_rfc3339(written);
  if (!again || *again != *time) broken("a date-time written by the formatter reads differently");
  if (backend::format_rfc3339_utc(*again) != written) broken("a date-time is not written to the same text twice");
}

void authenticator_record(std::string_view text) {
  const auto record = auth::AuthenticatorUserData::from_json(text);
  if (!record) return;
  const std::string json = record->to_json();
  const auto again = auth::AuthenticatorUserData::from_json(json);
  if (!again || !(*again == *record)) broken("an authenticator record written again reads differently");
  if (again->to_json() != json) broken("an authenticator record is not written to the same bytes twice");
}

void kept_rewards(std::string_view text) {
  const auto rewards = auth::read_kept_rewards(text, "account");
  if (!rewards) return;
  const std::string written = auth::write_kept_rewards(*rewards);
  const auto again = auth::read_kept_rewards(written, "account");
  if (!again || *again != *rewards) broken("kept rewards written again read differently");
  if (auth::write_kept_rewards(*again) != written) broken("kept rewards are not written to the same bytes twice");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)sealer_state();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  switch (data[0] % 7) {
    case 0: account_record(text); break;
    case 1: unseal_unknown(text); break;
    case 2: unseal_changed(rest); break;
    case 3: entity_value(text); break;
    case 4: date_time(text); break;
    case 5: authenticator_record(text); break;
    default: kept_rewards(text); break;
  }
  return 0;
}

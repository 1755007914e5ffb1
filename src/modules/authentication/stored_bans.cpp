#include "modules/authentication/stored_bans.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "utils/log.h"

namespace velmoran::modules::authentication {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::authentication::client";

std::string ban_key(std::string_view uid) {
  std::string key(kBanKeyPrefix);
  key.append(uid);
  return key;
}

std::string until_text(double until_utc) {
  if (std::isinf(until_utc) && until_utc > 0) return "inf";
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, until_utc);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::optional<double> read_until(std::string_view text) {
  if (text == "inf") return std::numeric_limits<double>::infinity();
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

Expected<bool, backend::BackendError> store_ban(backend::SqliteLocalClient& client, std::string_view uid,
                                                double until_utc) {
  if (std::isnan(until_utc)) return Unexpected{backend::BackendError::empty()};
  auto stored = backend::local_store_set(client, ban_key(uid), until_text(until_utc));
  if (!stored) {
    VLOG_WARN(kLogTarget, "[USER][BANNED] The ban could not be stored: {}", stored.error().message);
    return Unexpected{backend::BackendError::empty()};
  }
  return true;
}

Expected<bool, backend::BackendError> remove_stored_ban(backend::SqliteLocalClient& client, std::string_view uid) {
  auto removed = backend::local_store_delete(client, ban_key(uid));
  if (!removed) {
    VLOG_WARN(kLogTarget, "[USER][BANNED] The ban could not be removed: {}", removed.error().message);
    return Unexpected{backend::BackendError::empty()};
  }
  return true;
}

Expected<std::vector<StoredBan>> load_live_bans(backend::SqliteLocalClient& client, double now_utc) {
  auto rows = backend::local_store_entries_with_prefix(client, kBanKeyPrefix);
  if (!rows) return fail("the stored bans can't be read: " + rows.error().message);
  std::vector<StoredBan> live;
  for (const auto& [key, value] : *rows) {
    const std::optional<double> until = read_until(value);
    if (until && *until > now_utc) {
      live.push_back({key.substr(kBanKeyPrefix.size()), *until});
      continue;
    }
    (void)backend::local_store_delete(client, key);
  }
  return live;
}

}  // namespace velmoran::modules::authentication

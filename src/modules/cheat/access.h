#pragma once
// Who may run administrator commands, and the two ways into admin mode: the
// server password and the access code derived from the map hash.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/authentication/components.h"

namespace velmoran::modules::cheat {

inline constexpr authentication::BadgeKind kDeveloperBadge = 0;
inline constexpr authentication::BadgeKind kAdministratorBadge = 3;
inline constexpr authentication::BadgeKind kSuperDeveloperBadge = 15;

// Account role -> wildcard patterns of the command words the role may run.
using CheatRoles = std::unordered_map<std::string, std::vector<std::string>>;

// The `roles` table: each key a role, each value a list of pattern texts. A
// value of any other shape leaves the whole map empty.
CheatRoles read_roles(const Config& config);

// Whether the role's patterns admit the command word.
bool role_matches(const CheatRoles& roles, const std::optional<std::string>& role, std::string_view command_word);

bool has_badge(const std::vector<authentication::BadgeKind>* badges, authentication::BadgeKind badge);

// What decides whether a sender may run a command.
struct Sender {
  // The signed-in user id; none for a player who has not signed in (or whose
  // sign-in has not settled). Nobody without one may run a command.
  const std::string* user_id = nullptr;
  const std::optional<std::string>* role = nullptr;
  const std::vector<authentication::BadgeKind>* badges = nullptr;
};

// A signed-in sender whose user id is on the `--admin` list, whose badges hold
// developer or administrator, or whose role admits the command word.
bool may_run_command(const Sender& sender, const std::vector<std::string>& admin_ids, const CheatRoles& roles,
                     std::string_view command_word);

// The access code: the first 12 bytes of `code` equal the first 12 lower-case
// hexadecimal digits of MD5(map hash + code secret). An empty secret turns the
// code off: nothing is valid then.
bool check_admin_code(std::string_view code, std::string_view map_hash, std::string_view code_secret);

// Failed switch attempts, counted per signed-in user id and per client
// address, so that neither a new connection, a respawn nor a second
// connection starts a fresh count: at most kMaxFailures within a minute of
// game time for each, after which further attempts of that user, or from that
// address, are refused unchecked until the oldest failure is a minute old.
class SwitchAttempts {
 public:
  static constexpr std::size_t kMaxFailures = 5;
  static constexpr double kWindowSeconds = 60.0;

  // What an attempt of `user_id` from `address` (none when unknown) may do.
  enum class Verdict : std::uint8_t {
    check,            // the code is checked
    refused,          // refused unchecked
    refused_newly,    // refused unchecked, the first refusal of this run of them: log it
  };
  Verdict judge(const std::string& user_id, const std::optional<std::string>& address, double now);
  void record_failure(const std::string& user_id, const std::optional<std::string>& address, double now);
  // Drops the counts whose failures are all a minute old.
  void forget_old(double now);

  std::size_t tracked() const { return by_user_.size() + by_address_.size(); }

 private:
  struct Window {
    // The failures of the last minute, oldest first; at most kMaxFailures.
    std::vector<double> failures;
    // The refusals since the window filled up have been logged.
    bool refusal_logged = false;
  };
  // Drops the failures a minute old; whether the window is full.
  static bool full(Window& window, double now);

  std::unordered_map<std::string, Window> by_user_;
  std::unordered_map<std::string, Window> by_address_;
};

}  // namespace velmoran::modules::cheat

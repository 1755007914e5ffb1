#include "modules/cheat/access.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

#include "core/argconfig/config_json.h"
#include "modules/cheat/words.h"

namespace velmoran::modules::cheat {
namespace access_detail {

constexpr std::size_t kCodeDigits = 12;

// MD5 of the text as 32 lower-case hexadecimal digits; nothing when the digest is unavailable.
std::optional<std::string> md5_hex(std::string_view text) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
  if (EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1) return std::nullopt;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

}  // namespace access_detail
using namespace access_detail;

CheatRoles read_roles(const Config& config) {
  const ConfigNode* node = config.node("roles");
  if (node == nullptr || !node->value.is_object()) return {};
  CheatRoles roles;
  for (const auto& [role, patterns] : node->value.items()) {
    if (!patterns.is_array()) return {};
    std::vector<std::string> list;
    for (const auto& pattern : patterns) {
      if (!pattern.is_string()) return {};
      list.push_back(pattern.get<std::string>());
    }
    roles.emplace(role, std::move(list));
  }
  return roles;
}

bool role_matches(const CheatRoles& roles, const std::optional<std::string>& role, std::string_view command_word) {
  if (!role || roles.empty()) return false;
  const auto found = roles.find(*role);
  if (found == roles.end()) return false;
  return std::any_of(found->second.begin(), found->second.end(),
                     [&](const std::string& pattern) { return wildcard_match(pattern, command_word); });
}

bool has_badge(const std::vector<authentication::BadgeKind>* badges, authentication::BadgeKind badge) {
  return badges != nullptr && std::find(badges->begin(), badges->end(), badge) != badges->end();
}

bool may_run_command(const Sender& sender, const std::vector<std::string>& admin_ids, const CheatRoles& roles,
                     std::string_view command_word) {
  if (sender.user_id == nullptr) return false;
  if (std::find(admin_ids.begin(), admin_ids.end(), *sender.user_id) != admin_ids.end()) return true;
  if (has_badge(sender.badges, kDeveloperBadge) || has_badge(sender.badges, kAdministratorBadge)) return true;
  return sender.role != nullptr && role_matches(roles, *sender.role, command_word);
}

bool check_admin_code(std::string_view code, std::string_view map_hash, std::string_view code_secret) {
  if (code_secret.empty() || code.size() < kCodeDigits) return false;
  // A 13th byte that continues a character would cut that character in two.
  if (code.size() > kCodeDigits && (static_cast<unsigned char>(code[kCodeDigits]) & 0xC0) == 0x80) return false;
  std::string text(map_hash);
  text.append(code_secret);
  const auto digest = md5_hex(text);
  if (!digest) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < kCodeDigits; ++i) {
    difference |= static_cast<unsigned char>(code[i] ^ (*digest)[i]);
  }
  return difference == 0;
}

bool SwitchAttempts::full(Window& window, double now) {
  std::erase_if(window.failures, [now](double at) { return now - at >= kWindowSeconds; });
  const bool is_full = window.failures.size() >= kMaxFailures;
  if (!is_full) window.refusal_logged = false;
  return is_full;
}

SwitchAttempts::Verdict SwitchAttempts::judge(const std::string& user_id, const std::optional<std::string>& address,
                                              double now) {
  Window* windows[2] = {nullptr, nullptr};
  if (auto found = by_user_.find(user_id); found != by_user_.end() && full(found->second, now)) {
    windows[0] = &found->second;
  }
  if (address) {
    if (auto found = by_address_.find(*address); found != by_address_.end() && full(found->second, now)) {
      windows[1] = &found->second;
    }
  }
  if (windows[0] == nullptr && windows[1] == nullptr) return Verdict::check;
  bool newly = false;
  for (Window* window : windows) {
    if (window == nullptr || window->refusal_logged) continue;
    window->refusal_logged = true;
    newly = true;
  }
  return newly ? Verdict::refused_newly : Verdict::refused;
}

void SwitchAttempts::record_failure(const std::string& user_id, const std::optional<std::string>& address,
                                    double now) {
  const auto add = [now](Window& window) {
    if (window.failures.size() < kMaxFailures) window.failures.push_back(now);
  };
  add(by_user_[user_id]);
  if (address) add(by_address_[*address]);
}

void SwitchAttempts::forget_old(double now) {
  const auto stale = [now](const auto& entry) {
    const std::vector<double>& failures = entry.second.failures;
    return failures.empty() || now - failures.back() >= kWindowSeconds;
  };
  std::erase_if(by_user_, stale);
  std::erase_if(by_address_, stale);
}

}  // namespace velmoran::modules::cheat

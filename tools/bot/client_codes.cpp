#include "client_codes.h"

#include <openssl/evp.h>

#include <chrono>

namespace velmoran::bot {
namespace {

std::string md5_hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

}  // namespace

std::string issue_ticket(std::string_view shared_secret, std::int64_t salt, std::int64_t now_unix_seconds) {
  const std::string a_b = std::to_string(now_unix_seconds + salt) + "-" + std::to_string(salt);
  std::string input = a_b + "/";
  input.append(shared_secret);
  return a_b + "-" + md5_hex(input).substr(0, 4);
}

std::string issue_ticket(std::string_view shared_secret, std::int64_t salt) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return issue_ticket(shared_secret, salt, now.count());
}

std::string spawn_code(std::string_view shared_secret, std::string_view integrity_request, std::string_view x) {
  std::string input(shared_secret);
  input.append("_").append(x).append("-").append(x).append("-").append(integrity_request);
  std::string code(x);
  code.append("::").append(x).append("::");
  return code + md5_hex(input);
}

std::string vk_auth_key(std::string_view app_id, std::string_view viewer_id, std::string_view app_secret) {
  std::string input(app_id);
  input.append("_").append(viewer_id).append("_").append(app_secret);
  return md5_hex(input);
}

}  // namespace velmoran::bot

#pragma once
// Connection tickets as the ticket service issues them, for tests, benchmarks
// and load tools: "A-B-H" with A - B the time stamp (Unix seconds) and H the
// first four lower-case hex digits of MD5 over "A-B/" and the shared secret;
// and the spawn codes that answer the integrity challenge.
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace velmoran::testing {

// A ticket stamped now; `salt` (B) makes each one distinct.
inline std::string issue_test_ticket(std::string_view secret, long long salt) {
  const long long now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string a_b = std::to_string(now + salt) + "-" + std::to_string(salt);
  const std::string input = a_b + "/" + std::string(secret);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  EVP_Digest(input.data(), input.size(), digest, &digest_size, EVP_md5(), nullptr);
  char hex[5];
  std::snprintf(hex, sizeof hex, "%02x%02x", digest[0], digest[1]);
  return a_b + "-" + std::string(hex, 4);
}

// The answer a game client gives to an IntegrityCheckRequest: "X::X::D" with
// D the lower-case hex MD5 of the secret, "_", X, "-", X, "-" and the request.
inline std::string test_spawn_code(std::string_view secret, std::string_view request, std::string_view x = "7") {
  const std::string input = std::string(secret) + "_" + std::string(x) + "-" + std::string(x) + "-" + std::string(request);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  EVP_Digest(input.data(), input.size(), digest, &digest_size, EVP_md5(), nullptr);
  std::string hex;
  char byte[3];
  for (unsigned i = 0; i < digest_size; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    hex += byte;
  }
  return std::string(x) + "::" + std::string(x) + "::" + hex;
}

}  // namespace velmoran::testing

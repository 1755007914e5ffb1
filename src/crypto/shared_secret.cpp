#include "crypto/shared_secret.h"

#include <algorithm>
#include <string>

namespace velmoran::crypto {

bool is_valid_shared_secret(std::string_view text) {
  return text.size() == kSharedSecretLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

Expected<CryptoSettings> make_crypto_settings(std::string_view shared_secret, std::uint8_t frame_mask) {
  if (!is_valid_shared_secret(shared_secret)) {
    return fail("network.shared_secret must be exactly 24 printable ASCII characters (found " +
                std::to_string(shared_secret.size()) +
                " bytes); it must equal the secret of the game clients and the ticket service");
  }
  CryptoSettings settings;
  std::copy(shared_secret.begin(), shared_secret.end(), settings.shared_secret.begin());
  settings.frame_mask = frame_mask;
  return settings;
}

}  // namespace velmoran::crypto

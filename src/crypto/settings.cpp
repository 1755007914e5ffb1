#include "crypto/settings.h"

#include "modules/network/protos/settings.h"

namespace velmoran::crypto {

namespace {
constexpr std::string_view kSharedSecretKey = "network.shared_secret";
}  // namespace

Expected<std::string> read_shared_secret(const Config& config) {
  if (!config.contains(kSharedSecretKey)) {
    return fail("network.shared_secret is missing: set the 24-character secret shared with the game clients and "
                "the ticket service");
  }
  Expected<std::string> text = config.get_string(kSharedSecretKey);
  if (!text) return fail("Can't read network.shared_secret: " + text.error());
  if (!is_valid_shared_secret(*text)) {
    return fail("network.shared_secret must be exactly 24 printable ASCII characters (found " +
                std::to_string(text->size()) + " bytes)");
  }
  return text;
}

Expected<CryptoSettings> read_crypto_settings(const Config& config) {
  Expected<std::string> secret = read_shared_secret(config);
  if (!secret) return fail(secret.error());
  Expected<std::uint8_t> mask = protos::read_frame_mask(config);
  if (!mask) return fail(mask.error());
  return make_crypto_settings(*secret, *mask);
}

}  // namespace velmoran::crypto

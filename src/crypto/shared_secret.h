#pragma once
// The values the ticket and spawn-code checks and the transport scrambling
// share with the game clients and the ticket service: the 24-character shared
// secret (the scrambler's pad and the salt of both digests) and the frame mask
// of the frame checksum. Read once at start-up (crypto/settings.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utils/expected.h"

namespace velmoran::crypto {

inline constexpr std::size_t kSharedSecretLength = 24;

struct CryptoSettings {
  // Exactly 24 printable ASCII characters (0x20 to 0x7E).
  std::array<char, kSharedSecretLength> shared_secret{};
  std::uint8_t frame_mask = 0;

  std::string_view secret_text() const { return {shared_secret.data(), shared_secret.size()}; }
};

// True for exactly 24 characters, each from 0x20 to 0x7E.
bool is_valid_shared_secret(std::string_view text);

// Fails with a message naming `network.shared_secret` (never its value) when
// the secret is not valid.
Expected<CryptoSettings> make_crypto_settings(std::string_view shared_secret, std::uint8_t frame_mask);

}  // namespace velmoran::crypto

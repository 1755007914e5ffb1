#pragma once
// The settings the crypto tests run with: a secret of their own, not the
// bundled development value, so known answers do not depend on settings files.
#include "crypto/shared_secret.h"

namespace velmoran::crypto::test {

inline constexpr std::string_view kTestSecret = "0123456789abcdefghijKLMN";
inline constexpr std::uint8_t kTestFrameMask = 90;

inline CryptoSettings test_settings() { return make_crypto_settings(kTestSecret, kTestFrameMask).value(); }

}  // namespace velmoran::crypto::test

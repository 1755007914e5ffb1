#pragma once
// Start-up readers of the shared secret and the scrambler's settings record.
#include <string>

#include "core/argconfig/config.h"
#include "crypto/shared_secret.h"
#include "utils/expected.h"

namespace velmoran::crypto {

// `network.shared_secret`: fails when the key is missing, not a text, or not
// exactly 24 printable ASCII characters. Start-up stops with the message.
Expected<std::string> read_shared_secret(const Config& config);

// The shared secret and `network.frame_mask` (read_frame_mask) in one record;
// the first failing key fails.
Expected<CryptoSettings> read_crypto_settings(const Config& config);

}  // namespace velmoran::crypto

#pragma once
// Seals the local store's values: salt (16) | nonce (24) | secretbox output
// (tag 16, then the encrypted bytes), under a 32-byte key that Argon2id
// derives from the store secret and the salt.
//
// A derivation takes about a tenth of a second and 64 MiB, so one salt is
// drawn per sealer (per run of the store client) and seals all of that run's
// values, each with a fresh nonce; derived keys are kept per salt in a small
// cache that is wiped on eviction and on destruction. Values sealed under
// other salts (earlier runs) still open: their key is derived once and cached.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "utils/expected.h"

namespace velmoran::backend {

inline constexpr std::size_t kSealSaltBytes = 16;
inline constexpr std::size_t kSealNonceBytes = 24;
inline constexpr std::size_t kSealOverheadBytes = 56;  // salt + nonce + tag

class ValueSealer {
 public:
  // Fails when libsodium cannot start or `secret` is empty.
  static Expected<ValueSealer> create(std::string_view secret);

  ValueSealer(ValueSealer&& other) noexcept;
  ValueSealer& operator=(ValueSealer&&) = delete;
  ValueSealer(const ValueSealer&) = delete;
  ValueSealer& operator=(const ValueSealer&) = delete;
  ~ValueSealer();

  // A sealed value is exactly kSealOverheadBytes longer than its plaintext.
  Expected<std::string> seal(std::string_view plaintext);
  // Fails on a value too short to hold salt, nonce and tag, or a tag that does not match.
  Expected<std::string> unseal(std::string_view sealed);

  std::size_t cached_keys() const { return cache_.size(); }
  static constexpr std::size_t kKeyCacheCapacity = 8;

 private:
  using Salt = std::array<unsigned char, kSealSaltBytes>;
  struct CachedKey {
    Salt salt;
    std::array<unsigned char, 32> key;
    std::uint64_t last_use;
  };

  ValueSealer() = default;
  // The key for `salt`, derived on a cache miss; nullptr when derivation fails.
  const unsigned char* key_for(const Salt& salt);
  void wipe();

  std::string secret_;
  Salt run_salt_{};
  std::vector<CachedKey> cache_;
  std::uint64_t uses_ = 0;
};

}  // namespace velmoran::backend

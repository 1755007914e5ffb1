#pragma once
// Seals the local store's values: salt (16) | nonce (24) | secretbox output
// (tag 16, then the encrypted bytes), under a 32-byte key that Argon2id
// derives from the store secret and the salt.
//
// A derivation takes about a tenth of a second and 64 MiB, so a store file
// has one salt, the store salt, under which every value is sealed, each with
// a fresh nonce: opening a store costs one derivation however many runs wrote
// it. A new sealer draws a salt for a new file; the store hands it the salt
// of an existing file (use_store_salt). Values sealed under other salts (by
// earlier builds, which drew a salt per run) still open: their keys are
// derived once and kept in a small cache, the store key apart from it. Keys
// are wiped on eviction and on destruction.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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
  using Salt = std::array<unsigned char, kSealSaltBytes>;

  // Fails when libsodium cannot start or `secret` is empty.
  static Expected<ValueSealer> create(std::string_view secret);

  ValueSealer(ValueSealer&& other) noexcept;
  ValueSealer& operator=(ValueSealer&&) = delete;
  ValueSealer(const ValueSealer&) = delete;
  ValueSealer& operator=(const ValueSealer&) = delete;
  ~ValueSealer();

  // A sealed value is exactly kSealOverheadBytes longer than its plaintext,
  // and is sealed under the store salt.
  Expected<std::string> seal(std::string_view plaintext);
  // Fails on a value too short to hold salt, nonce and tag, or a tag that does not match.
  Expected<std::string> unseal(std::string_view sealed);

  // Seals from now on under `salt` (an existing file's). A key derived for
  // the salt drawn before is dropped.
  void use_store_salt(const Salt& salt);
  const Salt& store_salt() const { return store_salt_; }
  // Whether a sealed value carries the store salt (values of earlier builds may not).
  bool sealed_under_store_salt(std::string_view sealed) const;
  // The salt a sealed value carries; none when it is too short to hold one.
  static std::optional<Salt> salt_of(std::string_view sealed);

  // Keys derived so far (each one a tenth of a second and 64 MiB).
  std::uint64_t derivations() const { return derivations_; }
  // Keys of other salts held besides the store key.
  std::size_t cached_keys() const { return cache_.size(); }
  static constexpr std::size_t kKeyCacheCapacity = 8;

 private:
  struct CachedKey {
    Salt salt;
    std::array<unsigned char, 32> key;
    std::uint64_t last_use;
  };

  ValueSealer() = default;
  // The key for `salt`, derived on a cache miss; nullptr when derivation fails.
  const unsigned char* key_for(const Salt& salt);
  bool derive(const Salt& salt, std::array<unsigned char, 32>& key);
  void wipe();

  std::string secret_;
  Salt store_salt_{};
  std::array<unsigned char, 32> store_key_{};
  bool has_store_key_ = false;
  std::vector<CachedKey> cache_;
  std::uint64_t uses_ = 0;
  std::uint64_t derivations_ = 0;
};

}  // namespace velmoran::backend

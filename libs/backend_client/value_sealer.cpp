#include "backend_client/value_sealer.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace velmoran::backend {
namespace {
// Argon2id 1.3 with two passes over 64 MiB.
constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = 67108864;
}  // namespace

Expected<ValueSealer> ValueSealer::create(std::string_view secret) {
  if (sodium_init() < 0) return fail("libsodium cannot be initialised");
  if (secret.empty()) return fail("the store secret is empty");
  ValueSealer sealer;
  sealer.secret_.assign(secret);
  randombytes_buf(sealer.run_salt_.data(), sealer.run_salt_.size());
  return sealer;
}

ValueSealer::ValueSealer(ValueSealer&& other) noexcept
    : secret_(std::move(other.secret_)), run_salt_(other.run_salt_), cache_(std::move(other.cache_)), uses_(other.uses_) {
  other.wipe();
}

ValueSealer::~ValueSealer() { wipe(); }

void ValueSealer::wipe() {
  for (CachedKey& entry : cache_) sodium_memzero(entry.key.data(), entry.key.size());
  cache_.clear();
  if (!secret_.empty()) sodium_memzero(secret_.data(), secret_.size());
  secret_.clear();
}

const unsigned char* ValueSealer::key_for(const Salt& salt) {
  ++uses_;
  for (CachedKey& entry : cache_) {
    if (entry.salt == salt) {
      entry.last_use = uses_;
      return entry.key.data();
    }
  }
  CachedKey fresh{salt, {}, uses_};
  if (crypto_pwhash(fresh.key.data(), fresh.key.size(), secret_.data(), secret_.size(), salt.data(),
                    kOpsLimit, kMemLimit,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    sodium_memzero(fresh.key.data(), fresh.key.size());
    return nullptr;
  }
  if (cache_.size() >= kKeyCacheCapacity) {
    // The run's own salt is used for every seal; evict the least recently used other key.
    auto victim = cache_.end();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
      if (it->salt == run_salt_) continue;
      if (victim == cache_.end() || it->last_use < victim->last_use) victim = it;
    }
    sodium_memzero(victim->key.data(), victim->key.size());
    cache_.erase(victim);
  }
  cache_.push_back(fresh);
  sodium_memzero(fresh.key.data(), fresh.key.size());
  return cache_.back().key.data();
}

Expected<std::string> ValueSealer::seal(std::string_view plaintext) {
  const unsigned char* key = key_for(run_salt_);
  if (!key) return fail("the value key cannot be derived");
  std::string sealed(kSealOverheadBytes + plaintext.size(), '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  std::memcpy(out, run_salt_.data(), kSealSaltBytes);
  unsigned char* nonce = out + kSealSaltBytes;
  randombytes_buf(nonce, kSealNonceBytes);
  crypto_secretbox_easy(nonce + kSealNonceBytes, reinterpret_cast<const unsigned char*>(plaintext.data()),
                        plaintext.size(), nonce, key);
  return sealed;
}

Expected<std::string> ValueSealer::unseal(std::string_view sealed) {
  if (sealed.size() < kSealSaltBytes) return fail("sealed value too short for its salt");
  if (sealed.size() < kSealSaltBytes + kSealNonceBytes) return fail("sealed value too short for its nonce");
  if (sealed.size() < kSealOverheadBytes) return fail("sealed value too short for its tag");
  const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
  Salt salt;
  std::memcpy(salt.data(), in, kSealSaltBytes);
  const unsigned char* key = key_for(salt);
  if (!key) return fail("the value key cannot be derived");
  const unsigned char* nonce = in + kSealSaltBytes;
  const unsigned char* box = nonce + kSealNonceBytes;
  const std::size_t box_size = sealed.size() - kSealSaltBytes - kSealNonceBytes;
  std::string plaintext(box_size - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plaintext.data()), box, box_size, nonce, key) != 0) {
    return fail("sealed value does not open");
  }
  return plaintext;
}

}  // namespace velmoran::backend

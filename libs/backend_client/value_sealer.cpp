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
  randombytes_buf(sealer.store_salt_.data(), sealer.store_salt_.size());
  return sealer;
}

ValueSealer::ValueSealer(ValueSealer&& other) noexcept
    : secret_(std::move(other.secret_)),
      store_salt_(other.store_salt_),
      store_key_(other.store_key_),
      has_store_key_(other.has_store_key_),
      cache_(std::move(other.cache_)),
      uses_(other.uses_),
      derivations_(other.derivations_) {
  other.wipe();
}

ValueSealer::~ValueSealer() { wipe(); }

void ValueSealer::wipe() {
  for (CachedKey& entry : cache_) sodium_memzero(entry.key.data(), entry.key.size());
  cache_.clear();
  sodium_memzero(store_key_.data(), store_key_.size());
  has_store_key_ = false;
  if (!secret_.empty()) sodium_memzero(secret_.data(), secret_.size());
  secret_.clear();
}

void ValueSealer::use_store_salt(const Salt& salt) {
  if (salt == store_salt_) return;
  sodium_memzero(store_key_.data(), store_key_.size());
  has_store_key_ = false;
  store_salt_ = salt;
  // A key of the new store salt already derived for reading moves over.
  const auto cached = std::find_if(cache_.begin(), cache_.end(), [&](const CachedKey& e) { return e.salt == salt; });
  if (cached == cache_.end()) return;
  store_key_ = cached->key;
  has_store_key_ = true;
  sodium_memzero(cached->key.data(), cached->key.size());
  cache_.erase(cached);
}

std::optional<ValueSealer::Salt> ValueSealer::salt_of(std::string_view sealed) {
  if (sealed.size() < kSealSaltBytes) return std::nullopt;
  Salt salt;
  std::memcpy(salt.data(), sealed.data(), kSealSaltBytes);
  return salt;
}

bool ValueSealer::sealed_under_store_salt(std::string_view sealed) const {
  const auto salt = salt_of(sealed);
  return salt && *salt == store_salt_;
}

bool ValueSealer::derive(const Salt& salt, std::array<unsigned char, 32>& key) {
  ++derivations_;
  if (crypto_pwhash(key.data(), key.size(), secret_.data(), secret_.size(), salt.data(), kOpsLimit, kMemLimit,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    sodium_memzero(key.data(), key.size());
    return false;
  }
  return true;
}

const unsigned char* ValueSealer::key_for(const Salt& salt) {
  if (salt == store_salt_) {
    if (!has_store_key_) has_store_key_ = derive(store_salt_, store_key_);
    return has_store_key_ ? store_key_.data() : nullptr;
  }
  ++uses_;
  for (CachedKey& entry : cache_) {
    if (entry.salt == salt) {
      entry.last_use = uses_;
      return entry.key.data();
    }
  }
  CachedKey fresh{salt, {}, uses_};
  if (!derive(salt, fresh.key)) return nullptr;
  if (cache_.size() >= kKeyCacheCapacity) {
    const auto victim = std::min_element(cache_.begin(), cache_.end(), [](const CachedKey& a, const CachedKey& b) {
      return a.last_use < b.last_use;
    });
    sodium_memzero(victim->key.data(), victim->key.size());
    cache_.erase(victim);
  }
  cache_.push_back(fresh);
  sodium_memzero(fresh.key.data(), fresh.key.size());
  return cache_.back().key.data();
}

Expected<std::string> ValueSealer::seal(std::string_view plaintext) {
  const unsigned char* key = key_for(store_salt_);
  if (!key) return fail("the value key cannot be derived");
  std::string sealed(kSealOverheadBytes + plaintext.size(), '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  std::memcpy(out, store_salt_.data(), kSealSaltBytes);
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
  const unsigned char* key = key_for(*salt_of(sealed));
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

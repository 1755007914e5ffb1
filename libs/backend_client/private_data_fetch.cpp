#include "backend_client/private_data_fetch.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>
#include <mutex>

#include "backend_client/private_user_data.h"

namespace velmoran::backend {
namespace {

struct Body {
  std::string bytes;
  bool too_long = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t length = size * count;
  if (body->bytes.size() + length > kPrivateDataBodyCap) {
    body->too_long = true;
    return 0;  // ends the transfer with a write error
  }
  body->bytes.append(data, length);
  return length;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string private_data_signature(std::string_view data, std::string_view secret) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_md5(), nullptr);
  EVP_DigestUpdate(context, data.data(), data.size());
  EVP_DigestUpdate(context, "/", 1);
  EVP_DigestUpdate(context, secret.data(), secret.size());
  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

namespace {

// curl's progress callback: a non-zero answer aborts the transfer.
int check_abandon(void* endpoint, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& abandon = static_cast<const BackendEndpoint*>(endpoint)->abandon;
  return abandon && abandon() ? 1 : 0;
}

}  // namespace

Expected<bool, BackendError> fetch_private_user_data(const BackendEndpoint& endpoint, UserData& record) {
  if (endpoint.abandon && endpoint.abandon()) return Unexpected{BackendError::empty()};
  init_curl_once();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return Unexpected{BackendError::empty()};

  char* escaped = curl_easy_escape(curl.get(), record.id.data(), static_cast<int>(record.id.size()));
  if (!escaped) return Unexpected{BackendError::empty()};
  const std::string url = endpoint.base_address + "/private/user/data?uid=" + escaped;
  curl_free(escaped);

  Body body;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(endpoint.timeout.count()));
  curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kPrivateDataBodyCap));
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  if (endpoint.abandon) {
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &check_abandon);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, const_cast<BackendEndpoint*>(&endpoint));
  }
  if (curl_easy_perform(curl.get()) != CURLE_OK || body.too_long) return Unexpected{BackendError::empty()};

  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return Unexpected{BackendError::response(static_cast<std::uint16_t>(status))};

  auto wrapper = read_private_user_data_answer(body.bytes);
  if (!wrapper) return Unexpected{BackendError::empty()};
  const std::string expected = private_data_signature(wrapper->data, endpoint.private_data_secret);
  if (wrapper->signature.size() != expected.size() ||
      CRYPTO_memcmp(wrapper->signature.data(), expected.data(), expected.size()) != 0) {
    return Unexpected{BackendError::response(403, "Invalid signature")};
  }
  auto data = PrivateUserData::from_json(wrapper->data);
  if (!data) return Unexpected{BackendError::empty()};
  data->apply_to(record);
  return true;
}

}  // namespace velmoran::backend

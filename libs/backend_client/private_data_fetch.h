#pragma once
// The signed fetch of an account's private data from the backend.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "backend_client/backend_error.h"
#include "backend_client/user_data.h"
#include "utils/expected.h"

namespace velmoran::backend {

// Where and how the private data is fetched. The secret is the setting
// `server.private_data_secret`; it is never logged.
struct BackendEndpoint {
  std::string base_address;
  std::string private_data_secret;
  std::chrono::milliseconds timeout{30'000};
  // When set and true, a fetch is given up at once (the store's owner is
  // shutting down and must not wait for a slow backend).
  std::function<bool()> abandon;
};

// Largest answer body read; a longer body fails the fetch.
inline constexpr std::size_t kPrivateDataBodyCap = 1 << 20;

// One blocking GET of base_address + "/private/user/data?uid=" + the
// percent-encoded record id. On success the eight backend-owned fields of
// `record` are replaced; on any failure `record` is left as it was.
// Failures: the exchange, the body cap or the answer's JSON -> Empty; a
// status outside 200-299 -> ResponseError{status}; a signature that is not
// the lower-case hex MD5 of data + "/" + secret -> ResponseError{403,
// "Invalid signature"}.
Expected<bool, BackendError> fetch_private_user_data(const BackendEndpoint& endpoint, UserData& record);

// The signature the backend puts on a private-data text.
std::string private_data_signature(std::string_view data, std::string_view secret);

}  // namespace velmoran::backend

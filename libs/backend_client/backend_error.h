#pragma once
// The failure value of the backend and local-store operations.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmoran::backend {

struct BackendError {
  enum class Kind { transport_error, deserialize_json, serialize_json, response_error, empty };

  Kind kind = Kind::empty;
  std::uint16_t code = 0;              // response_error only
  std::optional<std::string> message;  // response_error only

  // transport_error only: the status of a status failure (the backend
  // answered with an error status), and the error's chain of causes, the
  // error itself first, as far as they tell a time-out or a failed connect.
  enum class Cause { timeout, connect, other };
  std::optional<std::uint16_t> http_status;
  std::vector<Cause> causes;

  static BackendError empty() { return {}; }
  static BackendError response(std::uint16_t code, std::optional<std::string> message = std::nullopt) {
    BackendError error;
    error.kind = Kind::response_error;
    error.code = code;
    error.message = std::move(message);
    return error;
  }
  static BackendError transport_status(std::uint16_t status) {
    BackendError error;
    error.kind = Kind::transport_error;
    error.http_status = status;
    return error;
  }
  static BackendError transport(std::vector<Cause> causes) {
    BackendError error;
    error.kind = Kind::transport_error;
    error.causes = std::move(causes);
    return error;
  }
  bool operator==(const BackendError&) const = default;
};

}  // namespace velmoran::backend

#pragma once
// The failure value of the backend and local-store operations.
#include <cstdint>
#include <optional>
#include <string>

namespace velmoran::backend {

struct BackendError {
  enum class Kind { transport_error, deserialize_json, serialize_json, response_error, empty };

  Kind kind = Kind::empty;
  std::uint16_t code = 0;              // response_error only
  std::optional<std::string> message;  // response_error only

  static BackendError empty() { return {}; }
  static BackendError response(std::uint16_t code, std::optional<std::string> message = std::nullopt) {
    return {Kind::response_error, code, std::move(message)};
  }
  bool operator==(const BackendError&) const = default;
};

}  // namespace velmoran::backend

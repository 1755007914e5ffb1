#pragma once
// Answer bodies of the backend's private-data endpoint, for the fake backend.
#include <string>

#include "backend_client/json_value.h"
#include "backend_client/private_data_fetch.h"

namespace velmoran::backend {

inline std::string wrap_answer(const std::string& data, const std::string& signature) {
  std::string body = R"({"data":{"data":)";
  append_json_string(body, data);
  body += R"(,"signature":)";
  append_json_string(body, signature);
  return body + "}}";
}

inline std::string signed_answer(const std::string& data, const std::string& secret) {
  return wrap_answer(data, private_data_signature(data, secret));
}

}  // namespace velmoran::backend

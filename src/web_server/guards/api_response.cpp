// The ban service's reply envelope, read with a streaming (SAX) parse so that a
// member given twice is seen, which a parse into a document would hide.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "web_server/guards/ban_list.h"

namespace velmoran::web_server {
namespace {

using Json = nlohmann::json;

enum class Member { Error = 0, Code = 1, Data = 2, Other = 3 };

Member member_named(const std::string& name) {
  if (name == "error") return Member::Error;
  if (name == "code") return Member::Code;
  if (name == "data") return Member::Data;
  return Member::Other;
}

class ApiResponseReader {
 public:
  bool null() { return scalar(Kind::Null, 0); }
  bool boolean(bool value) { return scalar(Kind::Boolean, value ? 1 : 0); }
  bool number_integer(Json::number_integer_t value) { return scalar(Kind::Integer, value); }
  bool number_unsigned(Json::number_unsigned_t value) {
    if (value > static_cast<Json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
      return scalar(Kind::Other, 0);
    }
    return scalar(Kind::Integer, static_cast<std::int64_t>(value));
  }
  bool number_float(Json::number_float_t, const std::string&) { return scalar(Kind::Other, 0); }
  bool string(std::string&) { return scalar(Kind::Other, 0); }
  bool binary(Json::binary_t&) { return scalar(Kind::Other, 0); }

  bool start_object(std::size_t) { return open(Shape::Object); }
  bool start_array(std::size_t) { return open(Shape::Array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    if (depth_ != 1) return true;
    current_ = member_named(name);
    if (current_ == Member::Other) return true;
    return !seen_[index(current_)];
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  // After a successful parse: the envelope when every member arrived.
  std::optional<ApiResponse> result() const {
    if (!(seen_[0] && seen_[1] && seen_[2])) return std::nullopt;
    return response_;
  }

 private:
  enum class Shape { None, Object, Array };
  enum class Kind { Null, Boolean, Integer, Other };

  static std::size_t index(Member member) { return static_cast<std::size_t>(member); }

  // The value of the envelope member `current_`, or of an ignored member.
  bool scalar(Kind kind, std::int64_t value) {
    if (depth_ == 0) return false;  // the whole body is one scalar
    if (depth_ > 1) return true;    // inside an ignored member
    if (shape_ == Shape::Array) {
      if (elements_ >= 3) return false;
      current_ = static_cast<Member>(elements_++);
    }
    if (current_ == Member::Other) return true;
    switch (current_) {
      case Member::Error:
        if (kind != Kind::Boolean) return false;
        response_.error = value != 0;
        break;
      case Member::Code:
        if (kind != Kind::Integer || value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
          return false;
        }
        response_.code = static_cast<std::int32_t>(value);
        break;
      case Member::Data:
        if (kind != Kind::Boolean) return false;
        response_.data = value != 0;
        break;
      case Member::Other:
        break;
    }
    seen_[index(current_)] = true;
    return true;
  }

  bool open(Shape shape) {
    if (depth_ == 0) {
      shape_ = shape;
      depth_ = 1;
      return true;
    }
    // A container as an envelope value is of the wrong type; under an ignored
    // member it is skipped whole.
    if (depth_ == 1 && (shape_ == Shape::Array || current_ != Member::Other)) return false;
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  Shape shape_ = Shape::None;
  int depth_ = 0;
  Member current_ = Member::Other;
  std::size_t elements_ = 0;
  std::array<bool, 3> seen_{};
  ApiResponse response_;
};

}  // namespace

std::optional<ApiResponse> parse_api_response(std::string_view body) {
  ApiResponseReader reader;
  try {
    if (!Json::sax_parse(body.begin(), body.end(), &reader)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return reader.result();
}

}  // namespace velmoran::web_server

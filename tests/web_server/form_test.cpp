// The form reader of the posts: content type, decoding and the filling of a
// record, with the exact rejection texts.
#include "web_server/form.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::web_server {
namespace {

constexpr std::array<FormField, 3> kAuthFields{{{"request_token"}, {"user"}, {"secret"}}};
constexpr FormRecord kAuth{"velmoran::web_server::router::AuthForm", kAuthFields};
constexpr std::array<FormField, 2> kStatusFields{{{"status", false}, {"secret"}}};
constexpr FormRecord kStatus{"velmoran::core::web_command::ServerStatus", kStatusFields};

constexpr std::string_view kForm = "application/x-www-form-urlencoded";
const std::string kUnsupported = "Form requests must have `Content-Type: x-www-form-urlencoded`";

std::string unprocessable(std::string_view type, std::string_view error) {
  return "Failed to deserialize query string. Expected something of type `" + std::string(type) + "`. Error: " +
         std::string(error);
}

TEST(FormReader, RecordsAndRejections) {
  struct Case {
    const char* name;
    std::optional<std::string_view> content_type;
    std::string body;
    const FormRecord* record;
    unsigned status;  // 0: read
    std::string text;  // the rejection body
    FormValues values;
    std::optional<std::string_view> body_error = std::nullopt;  // the transport's, when the body was cut short
  };
  const Case cases[] = {
      {"all fields", kForm, "request_token=t&user=u&secret=s", &kAuth, 0, "", {"t", "u", "s"}},
      {"any field order", kForm, "secret=s&user=u&request_token=t", &kAuth, 0, "", {"t", "u", "s"}},
      {"charset parameter", "application/x-www-form-urlencoded; charset=UTF-8", "secret=s", &kStatus, 0, "",
       {std::nullopt, "s"}},
      {"no content type", std::nullopt, "secret=s", &kStatus, 415, kUnsupported, {}},
      {"text/plain", "text/plain", "secret=s", &kStatus, 415, kUnsupported, {}},
      {"type compared byte for byte", "Application/x-www-form-urlencoded", "secret=s", &kStatus, 415, kUnsupported,
       {}},
      {"empty body: first missing field", kForm, "", &kAuth, 422,
       unprocessable(kAuth.type_name, "missing field `request_token`"), {}},
      {"missing in declaration order", kForm, "secret=s&request_token=t", &kAuth, 422,
       unprocessable(kAuth.type_name, "missing field `user`"), {}},
      {"duplicate field", kForm, "secret=a&status=x&secret=b", &kStatus, 422,
       unprocessable(kStatus.type_name, "duplicate field `secret`"), {}},
      {"duplicate optional field", kForm, "status=&status=x&secret=s", &kStatus, 422,
       unprocessable(kStatus.type_name, "duplicate field `status`"), {}},
      {"extra keys ignored, even twice", kForm, "x=1&secret=s&x=2", &kStatus, 0, "", {std::nullopt, "s"}},
      {"empty status is present", kForm, "status=&secret=s", &kStatus, 0, "", {"", "s"}},
      {"key without = is an empty value", kForm, "status&secret=s", &kStatus, 0, "", {"", "s"}},
      {"values not trimmed, may be empty", kForm, "status=+a+&secret=", &kStatus, 0, "", {" a ", ""}},
      {"empty segments skipped", kForm, "&&secret=s&", &kStatus, 0, "", {std::nullopt, "s"}},
      {"plus and percent escapes", kForm, "status=a+b%2Bc%26d%3D&secret=%73", &kStatus, 0, "", {"a b+c&d=", "s"}},
      {"escaped key names a field", kForm, "st%61tus=x&secret=s", &kStatus, 0, "", {"x", "s"}},
      {"broken escapes stay", kForm, "status=100%&secret=%zz%4", &kStatus, 0, "", {"100%", "%zz%4"}},
      {"UTF-8 kept", kForm, "status=%D0%BF%D1%80%D0%B8&secret=s", &kStatus, 0, "", {"\xD0\xBF\xD1\x80\xD0\xB8", "s"}},
      {"invalid UTF-8 replaced", kForm, "status=a%FFb%C3&secret=s", &kStatus, 0, "",
       {"a\xEF\xBF\xBD" "b\xEF\xBF\xBD", "s"}},
      {"overlong and surrogate forms replaced per byte", kForm, "status=%C0%AF%ED%A0%80&secret=s", &kStatus, 0, "",
       {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "s"}},
      {"cut sequence then ASCII", kForm, "status=%E2%82x&secret=s", &kStatus, 0, "", {"\xEF\xBF\xBDx", "s"}},
      {"body not read to its end", kForm, "secret=s", &kStatus, 400, "Failed to buffer the request body: bad chunk", {},
       "bad chunk"},
      {"content type checked before the body", "text/plain", "", &kAuth, 415, kUnsupported, {}, "partial message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_form(c.content_type, c.body, *c.record, c.body_error);
    if (c.status == 0) {
      ASSERT_TRUE(read.has_value()) << read.error().body;
      EXPECT_EQ(*read, c.values);
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().status, c.status);
      EXPECT_EQ(read.error().body, c.text);
    }
  }
}

TEST(FormReader, PairsKeepBodyOrder) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(parse_urlencoded("b=2&a=1&b=3&=x"), (Pairs{{"b", "2"}, {"a", "1"}, {"b", "3"}, {"", "x"}}));
  EXPECT_EQ(parse_urlencoded("a==b"), (Pairs{{"a", "=b"}}));
}

}  // namespace
}  // namespace velmoran::web_server

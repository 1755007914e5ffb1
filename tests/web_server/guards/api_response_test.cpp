#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "web_server/guards/ban_list.h"

namespace velmoran::web_server {
namespace api_response_cases {

struct Case {
  const char* name;
  std::string body;
  std::optional<ApiResponse> expected;
};

TEST(ApiResponse, ReadsTheEnvelopeStrictly) {
  const Case cases[] = {
      {"object", R"({"error":false,"code":0,"data":true})", ApiResponse{false, 0, true}},
      {"members in any order, blanks around", " {\"data\": false, \"code\": 200, \"error\": false}\n",
       ApiResponse{false, 200, false}},
      {"error true, data false", R"({"error":true,"code":-5,"data":false})", ApiResponse{true, -5, false}},
      {"error true, data true", R"({"error":true,"code":1,"data":true})", ApiResponse{true, 1, true}},
      {"array", "[false, 7, true]", ApiResponse{false, 7, true}},
      {"int32 bounds", R"({"error":false,"code":-2147483648,"data":false})",
       ApiResponse{false, INT32_MIN, false}},
      {"int32 upper bound in an array", "[true, 2147483647, false]", ApiResponse{true, INT32_MAX, false}},
      {"other members ignored, whatever they hold",
       R"({"extra":{"error":1,"list":[1,{"data":null}]},"error":false,"more":null,"code":3,"data":true,"x":"y"})",
       ApiResponse{false, 3, true}},
      {"an ignored member may repeat", R"({"x":1,"error":false,"x":2,"code":3,"data":true})",
       ApiResponse{false, 3, true}},
      {"escaped member name", R"({"error":false,"code":0,"d\u0061ta":true})", ApiResponse{false, 0, true}},

      {"missing data", R"({"error":false,"code":0})", std::nullopt},
      {"missing error", R"({"code":0,"data":true})", std::nullopt},
      {"duplicate data", R"({"error":false,"code":0,"data":false,"data":true})", std::nullopt},
      {"duplicate with the same value", R"({"error":false,"error":false,"code":0,"data":true})", std::nullopt},
      {"null data", R"({"error":false,"code":0,"data":null})", std::nullopt},
      {"null code", R"({"error":false,"code":null,"data":true})", std::nullopt},
      {"number as error", R"({"error":0,"code":0,"data":true})", std::nullopt},
      {"text as data", R"({"error":false,"code":0,"data":"true"})", std::nullopt},
      {"text as code", R"({"error":false,"code":"5","data":true})", std::nullopt},
      {"fraction as code", R"({"error":false,"code":1.0,"data":true})", std::nullopt},
      {"exponent as code", R"({"error":false,"code":1e2,"data":true})", std::nullopt},
      {"object as data", R"({"error":false,"code":0,"data":{}})", std::nullopt},
      {"code above int32", R"({"error":false,"code":2147483648,"data":true})", std::nullopt},
      {"code below int32", R"({"error":false,"code":-2147483649,"data":true})", std::nullopt},
      {"code above uint64", R"({"error":false,"code":18446744073709551616,"data":true})", std::nullopt},
      {"array of two", "[false, 0]", std::nullopt},
      {"array of four", "[false, 0, true, true]", std::nullopt},
      {"array with a wrong type", "[false, 0, 1]", std::nullopt},
      {"array with null", "[null, 0, true]", std::nullopt},
      {"nested array", "[false, 0, [true]]", std::nullopt},
      {"empty body", "", std::nullopt},
      {"text body", "Internal Server Error", std::nullopt},
      {"scalar body", "true", std::nullopt},
      {"trailing text", R"({"error":false,"code":0,"data":true} x)", std::nullopt},
      {"two objects", R"({"error":false,"code":0,"data":true}{"error":false,"code":0,"data":true})", std::nullopt},
      {"truncated", R"({"error":false,"code":0,"data":tr)", std::nullopt},
      {"invalid UTF-8 in a member name", "{\"error\":false,\"code\":0,\"data\":true,\"\xff\":1}", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_api_response(c.body);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->error, c.expected->error);
    EXPECT_EQ(parsed->code, c.expected->code);
    EXPECT_EQ(parsed->data, c.expected->data);
  }
}

TEST(BanMiddlewareRules, PathsThatAreBanChecked) {
  const std::pair<const char*, bool> cases[] = {
      {"/ws/abc", true},          {"/wsx", true},   {"/news", true},  {"/archives/a/b.zip", true},
      {"/x/archives", true},      {"/WS/abc", false}, {"/net", false}, {"/", false},
      {"/archive/a.zip", false},  {"/Archives/a.zip", false},
  };
  for (const auto& [path, checked] : cases) EXPECT_EQ(ban_check_applies_to_path(path), checked) << path;
}

TEST(BanMiddlewareRules, RefusedUserAgents) {
  const std::pair<std::optional<std::string_view>, bool> cases[] = {
      {std::nullopt, false},
      {"axios/1.6.0", true},
      {"Wget/1.21", false},  // letter case matters
      {"Mozilla/5.0 (compatible) wget/1.21", true},
      {"my-wget-wrapper", true},
      {"AXIOS/1.0", false},
      {"curl/8.0", false},
      {"\taxios", true},
      {"axios/1.6.0 \x80", false},  // not visible ASCII: not examined
      {std::string_view("wget\0", 5), false},
  };
  for (const auto& [agent, refused] : cases) {
    EXPECT_EQ(user_agent_refused(agent), refused) << (agent ? std::string(*agent) : std::string("(absent)"));
  }
}

}  // namespace api_response_cases
}  // namespace velmoran::web_server

// The number readers of settings records: numbers and numeric texts read,
// values that are not finite (or beyond a float's range, for f32) fail the
// record rather than stop a clock or a count.
#include "core/argconfig/record_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmoran::records {
namespace {

TEST(RecordNumbers, FiniteNumbersReadAndOthersFailTheRecord) {
  struct Case {
    const char* json;
    std::optional<double> number;  // read_number, none when it fails
    std::optional<float> f32;      // read_f32
  } cases[] = {
      {"2.5", 2.5, 2.5f},
      {"7", 7.0, 7.0f},
      {R"("2.5")", 2.5, 2.5f},
      {R"("nan")", std::nullopt, std::nullopt},
      {R"("inf")", std::nullopt, std::nullopt},
      {R"("-inf")", std::nullopt, std::nullopt},
      {"1e300", 1e300, std::nullopt},
      {"-1e300", -1e300, std::nullopt},
      {"3.4e38", 3.4e38, 3.4e38f},
      {R"("abc")", std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Json value = Json::parse(c.json);
    const auto number = read_number(value);
    EXPECT_EQ(number.has_value(), c.number.has_value());
    if (number && c.number) { EXPECT_EQ(*number, *c.number); }
    const auto f32 = read_f32(value);
    EXPECT_EQ(f32.has_value(), c.f32.has_value());
    if (f32 && c.f32) { EXPECT_EQ(*f32, *c.f32); }
  }
  EXPECT_EQ(read_number(Json::parse(R"("inf")")).error(),
            R"(invalid value: string "inf", expected a finite floating point number)");
  EXPECT_EQ(read_f32(Json::parse("1e300")).error(), "invalid value: floating point `1e+300`, expected a finite f32");
}

}  // namespace
}  // namespace velmoran::records

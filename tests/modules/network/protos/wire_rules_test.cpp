// The encoding choices of the wire protocol, on the real schema's records:
// declaration order, skipped defaults, unpacked repeated numbers, wrapper
// presence, replaced nested records, kept unknown enum numbers and fields.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hex.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/wire.h"

namespace velmoran::protos {
namespace wire_rules_cases {

using test::hex;
using test::to_hex;

template <class T>
std::string encoded(const T& m) {
  return to_hex(m.serialize());
}

template <class T>
bool decodes(const std::vector<std::uint8_t>& body, T& out) {
  return out.parse(body);
}

TEST(WireRules, WritesGoldenBodies) {
  InputMsg input;
  // An emplaced record has presence even with all its fields at their defaults, so it is written
  // as a tag and length zero: 22 00 for move, 1A 00 for look.
  input.move.emplace();
  input.look.emplace();
  input.primary_action = true;
  input.primary_action_changed = true;

  TeamChatMessage chat;
  chat.id = 7;
  chat.nickname = "a";
  chat.is_admin = true;
  chat.primary_color_idx = 1.0f;
  chat.message = "b";

  PackedMessage packed;
  // Each element gets its own tag 08. 300 takes two bytes, low seven bits first: 44 with the
  // continuation bit is AC, then 02, since 44 + 2 * 128 = 300.
  packed.sizes = {5, 300};

  InputSelectSkill skill;
  // A negative int32 is sign-extended to 64 bits before it is split into groups of seven, which
  // takes ten bytes.
  skill.skill_idx = -1;

  HealthComponentRepl zero_health;
  zero_health.health = 0.0f;
  HealthComponentRepl max_only;
  max_only.max_health = 2.5f;

  // Defaults are skipped by value: -0.0f equals 0.0f and is left out, while NaN equals nothing and
  // is written.
  Vector2Msg negative_zero;
  negative_zero.x = -0.0f;
  Vector2Msg nan;
  nan.y = std::numeric_limits<float>::quiet_NaN();

  const struct {
    const char* what;
    std::string body;
    std::string expected;  // owned: a case may build its text at run time
  } cases[] = {
      {"InputMsg in declaration order 4, 3, 2, 1", encoded(input), "22 00 1A 00 10 01 08 01"},
      {"TeamChatMessage in declaration order 1, 2, 5, 3, 4", encoded(chat),
       "08 07 12 01 61 28 01 1D 00 00 80 3F 22 01 62"},
      {"repeated uint32 unpacked", encoded(packed), "08 05 08 AC 02"},
      {"negative int32 in ten bytes", encoded(skill), "08 FF FF FF FF FF FF FF FF FF 01"},
      {"wrapper set to zero", encoded(zero_health), "0A 00"},
      {"unset wrapper skipped", encoded(max_only), "12 05 0D 00 00 20 40"},
      {"negative zero skipped", encoded(negative_zero), ""},
      {"NaN written", encoded(nan), to_hex(std::vector<std::uint8_t>{0x15, 0x00, 0x00, 0xC0, 0x7F})},
      {"all defaults", encoded(InputMsg{}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.body, c.expected) << c.what;
}

// 0A is field 1 as a packed run, 08 the same field as a single varint. Both append in arrival
// order, so 5, a run holding 300, then 7 give {5, 300, 7}.
TEST(WireRules, ReadsRepeatedNumbersPackedUnpackedOrMixed) {
  const struct {
    const char* body;
    std::vector<std::uint32_t> sizes;
  } cases[] = {
      {"08 05 08 AC 02", {5, 300}},
      {"0A 03 05 AC 02", {5, 300}},
      {"08 05 0A 02 AC 02 08 07", {5, 300, 7}},
      {"0A 00", {}},
  };
  for (const auto& c : cases) {
    PackedMessage m;
    ASSERT_TRUE(decodes(hex(c.body), m)) << c.body;
    EXPECT_EQ(m.sizes, c.sizes) << c.body;
    EXPECT_TRUE(m.unknown_fields().empty());
  }
}

TEST(WireRules, UndefinedEnumNumberIsKeptAndWrittenBack) {
  ConfigurationFile m;
  ASSERT_TRUE(decodes(hex("08 09 12 01 41"), m));
  // No enumerator has the number 9, so the field keeps its default, BUILD. That default is skipped
  // on writing, and the pair 08 09 comes back after data.
  EXPECT_EQ(m.configType, ConfigurationFile::ConfigType::BUILD);
  EXPECT_EQ(m.data, hex("41"));
  EXPECT_EQ(encoded(m), "12 01 41 08 09");

  // A defined number after an undefined one is stored; the undefined one stays unknown.
  ConfigurationFile later;
  ASSERT_TRUE(decodes(hex("08 09 08 02"), later));
  EXPECT_EQ(later.configType, ConfigurationFile::ConfigType::ITEMS);
  // Reading this output again still gives ITEMS, because the trailing 9 is set aside and does not
  // overwrite the 2.
  EXPECT_EQ(encoded(later), "08 02 08 09");
}

TEST(WireRules, SingularRecordOccurringTwiceIsReplacedWhole) {
  InputMsg m;
  // move {x: 1.0} then move {y: 2.0}
  ASSERT_TRUE(decodes(hex("22 05 0D 00 00 80 3F 22 05 15 00 00 00 40"), m));
  ASSERT_TRUE(m.move.has_value());
  // Merging the two records would have left x at 1.0.
  EXPECT_EQ(m.move->x, 0.0f);
  EXPECT_EQ(m.move->y, 2.0f);
  EXPECT_FALSE(m.look.has_value());
}

TEST(WireRules, WrapperPresenceSurvivesReading) {
  HealthComponentRepl m;
  ASSERT_TRUE(decodes(hex("0A 00"), m));
  ASSERT_TRUE(m.health.has_value());
  EXPECT_EQ(m.health->value, 0.0f);
  EXPECT_FALSE(m.max_health.has_value());

  HealthComponentRepl none;
  // An empty body is a valid record of defaults: parsing succeeds and the wrapper stays unset,
  // whereas 0A 00 sets it to zero.
  ASSERT_TRUE(decodes({}, none));
  EXPECT_FALSE(none.health.has_value());
}

TEST(WireRules, UnknownFieldsAreKeptAndWrittenAfterTheDeclaredOnes) {
  Ping m;
  // field 15 varint 5, then time = 3
  ASSERT_TRUE(decodes(hex("78 05 08 03"), m));
  EXPECT_EQ(m.time, 3);
  ASSERT_EQ(m.unknown_fields().fields().size(), 1u);
  EXPECT_EQ(encoded(m), "08 03 78 05");
}

// C3 opens a two-byte sequence, but 28 is no continuation byte; C0 AF spells a slash in two bytes
// where one is enough; 0A 05 claims five bytes and two follow.
TEST(WireRules, UnreadableBodiesFail) {
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      {"string field sent as a varint", "08 01"},
      {"string with invalid UTF-8", "0A 02 C3 28"},
      {"string with an overlong encoding", "0A 02 C0 AF"},
      {"string cut short", "0A 05 61 62"},
  };
  for (const auto& c : cases) {
    ServerKicked m;
    EXPECT_FALSE(decodes(hex(c.body), m)) << c.what;
  }
  // A known field with the wrong wire type fails the parse instead of being kept as unknown. The
  // byte 80 promises another byte that never comes, and the nested record claims five bytes but
  // has three.
  const struct {
    const char* what;
    const char* body;
  } input_cases[] = {
      {"bool field length-delimited", "12 01 01"},
      {"truncated varint", "08 80"},
      {"record field as a varint", "22 01"},
      {"nested record cut short", "22 05 0D 00 00"},
  };
  for (const auto& c : input_cases) {
    InputMsg m;
    EXPECT_FALSE(decodes(hex(c.body), m)) << c.what;
  }
}

TEST(WireRules, TextFormShowsFieldsAndNestedRecords) {
  InputMsg m;
  m.move.emplace().x = 1.5f;
  m.primary_action = true;
  EXPECT_EQ(m.debug_string(), "move {\n  x: 1.5\n}\nprimary_action: true\n");
  ConfigurationFile c;
  c.configType = ConfigurationFile::ConfigType::SHOP;
  EXPECT_EQ(c.debug_string(), "configType: SHOP\n");
  EXPECT_EQ(c.descriptor().name, "ConfigurationFile");
  // The descriptor name shows the nesting with a dot where the C++ type name has an underscore.
  EXPECT_EQ(ReplicateAdd_Message{}.descriptor().name, "ReplicateAdd.Message");
}

}  // namespace wire_rules_cases
}  // namespace velmoran::protos

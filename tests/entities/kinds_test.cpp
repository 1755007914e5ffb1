// The kind table against the reference list of kinds, and the five
// conversions between a kind's code, settings name and display name.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "entities/kinds.h"

namespace velmoran::entities {
namespace {

struct ReferenceRow {
  unsigned code = 0;
  std::string settings_name;
  std::string display_name;
};

std::vector<ReferenceRow> reference_rows() {
  std::ifstream in("fixtures/entity_kinds.txt");
  std::vector<ReferenceRow> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream fields(line);
    ReferenceRow row;
    fields >> row.code >> row.settings_name >> row.display_name;
    rows.push_back(row);
  }
  return rows;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(EntityKinds, TableMatchesTheReferenceListRowByRow) {
  const std::vector<ReferenceRow> reference = reference_rows();
  ASSERT_EQ(reference.size(), 272u);
  ASSERT_EQ(kEntityKinds.size(), 272u);
  for (std::size_t i = 0; i < reference.size(); ++i) {
    EXPECT_EQ(entity_type_code(kEntityKinds[i].type), reference[i].code) << i;
    EXPECT_EQ(kEntityKinds[i].settings_name, reference[i].settings_name) << i;
    EXPECT_EQ(kEntityKinds[i].display_name, reference[i].display_name) << i;
  }
}

TEST(EntityKinds, CodesNamesAndTheirShape) {
  std::set<unsigned> codes;
  std::set<std::string_view> settings_names, display_names;
  for (const EntityKindRow& row : kEntityKinds) {
    codes.insert(entity_type_code(row.type));
    settings_names.insert(row.settings_name);
    display_names.insert(row.display_name);
    EXPECT_EQ(row.settings_name, lower(std::string(row.display_name)));
    EXPECT_GE(row.settings_name.size(), 3u);
    EXPECT_LE(row.settings_name.size(), 25u);
    for (char c : row.settings_name) {
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << row.settings_name;
    }
  }
  EXPECT_EQ(settings_names.size(), 272u);
  EXPECT_EQ(display_names.size(), 272u);
  std::set<unsigned> expected;
  for (unsigned c = 1; c <= 275; ++c) {
    if (c != 133 && c != 134 && c != 188) expected.insert(c);
  }
  EXPECT_EQ(codes, expected);
  // The names existing code relies on, and the game's own spellings.
  EXPECT_EQ(entity_type_code(EntityType::SpawnPoint), 1);
  EXPECT_EQ(entity_type_code(EntityType::Spectator), 2);
  EXPECT_EQ(entity_type_code(EntityType::Player), 3);
  EXPECT_EQ(entity_type_display_name(EntityType::Heartstone), "Heartstone");
  EXPECT_EQ(entity_type_display_name(EntityType::ForeignHeartStone), "ForeignHeartStone");
  EXPECT_EQ(entity_type_name(EntityType::Suriken), "suriken");
  EXPECT_EQ(entity_type_display_name(EntityType::SnowMobile), "SnowMobile");
  EXPECT_EQ(entity_type_display_name(EntityType::Spidercycle), "Spidercycle");
}

TEST(EntityKinds, EveryKindRoundTripsThroughEveryForm) {
  for (const EntityKindRow& row : kEntityKinds) {
    const auto by_settings = parse_entity_type(row.settings_name);
    const auto by_display = parse_entity_type(row.display_name);
    const auto by_name = parse_entity_type(entity_type_name(row.type));
    ASSERT_TRUE(by_settings && by_display && by_name) << row.display_name;
    EXPECT_EQ(*by_settings, row.type);
    EXPECT_EQ(*by_display, row.type);
    EXPECT_EQ(*by_name, row.type);
    EXPECT_EQ(entity_type_from_u16(entity_type_code(row.type)), row.type);
    EXPECT_EQ(fmt::format("{}", row.type), row.display_name);
    EXPECT_EQ(entity_config_prefix(row.type), "entities." + std::string(row.settings_name));
  }
}

TEST(EntityKinds, ParsingAcceptsAnyCaseAndNothingElse) {
  struct Case {
    std::string_view text;
    unsigned code;  // 0: "no match"
  };
  const Case cases[] = {
      {"spawnpoint", 1},  {"SpawnPoint", 1},  {"SPAWNPOINT", 1}, {"iTeM", 4},       {"bag", 161},
      {"Bag", 161},       {"areamarker", 232},
      {"", 0},            {" bag", 0},        {"bag ", 0},       {"spawn_point", 0}, {"spawn point", 0},
      {"ba", 0},          {"bags", 0},        {"spawnpoin", 0},  {"entities.bag", 0},
      {"\xC4\xB0tem", 0},  // İ lower-cases to i with a combining dot
      {"b\xFF" "ag", 0},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_entity_type(c.text);
    if (c.code == 0) {
      ASSERT_FALSE(parsed) << c.text;
      EXPECT_EQ(parsed.error(), "no match");
    } else {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(entity_type_code(*parsed), c.code) << c.text;
    }
  }
}

TEST(EntityKinds, TheKelvinSignParsesAsTheLetterK) {
  const auto kunai = parse_entity_type("\xE2\x84\xAAunai");
  ASSERT_TRUE(kunai);
  EXPECT_EQ(*kunai, EntityType::Kunai);
  const auto kunai_upper = parse_entity_type("\xE2\x84\xAAUNAI");
  ASSERT_TRUE(kunai_upper);
  EXPECT_EQ(*kunai_upper, EntityType::Kunai);
}

TEST(EntityKinds, CodesWithoutAKindGiveNone) {
  struct Case {
    std::uint16_t code;
    std::optional<EntityType> kind;
  };
  const Case cases[] = {
      {1, EntityType::SpawnPoint},       {132, EntityType::Suriken},         {135, EntityType::Moloch},
      {187, EntityType::IceBall},        {189, EntityType::ScriptableEntity}, {275, EntityType::PremiumSlotMachine},
      {0, std::nullopt},                 {133, std::nullopt},                {134, std::nullopt},
      {188, std::nullopt},               {276, std::nullopt},                {65535, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(entity_type_from_u16(c.code), c.kind) << c.code;
  EXPECT_EQ(entity_config_prefix(EntityType::PremiumSlotMachine), "entities.premiumslotmachine");
  EXPECT_EQ(entity_config_prefix(EntityType::WoodWall), "entities.woodwall");
  EXPECT_EQ(fmt::format("[{:>20}]", EntityType::WoodWall), "[WoodWall]");
}

}  // namespace
}  // namespace velmoran::entities

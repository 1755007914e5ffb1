// The game mode's names as the command line gives them, the names written
// for it, and the storage keys of the modes that keep their own records.
#include "core/gameworld/game_mode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "utils/text.h"

namespace velmoran::core::gameworld {
namespace {

TEST(GameModeTest, ParsesTheSevenNamesInAnyCaseAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<GameMode> mode;
  };
  const Case cases[] = {
      {"standard", GameMode::Standard},
      {"TRADE", GameMode::Trade},
      {"Trade", GameMode::Trade},
      {"solo", GameMode::Solo},
      {"PvP", GameMode::Pvp},
      {"battleroyale", GameMode::BattleRoyale},
      {"BattleRoyale", GameMode::BattleRoyale},
      {"vizedivizi", GameMode::Vizedivizi},
      {"MODE036", GameMode::Mode036},
      {"pvp ", std::nullopt},
      {" pvp", std::nullopt},
      {"3", std::nullopt},
      {"battle_royale", std::nullopt},
      {"hardcore", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_game_mode(c.text), c.mode);
  }
}

TEST(GameModeTest, NumbersAndNamesMatchWhatClientsAndTheServerListRead) {
  const char* names[] = {"standard", "trade", "solo", "pvp", "battleroyale", "vizedivizi", "mode036"};
  for (unsigned number = 0; number < 7; ++number) {
    const auto mode = static_cast<GameMode>(number);
    EXPECT_EQ(game_mode_name(mode), names[number]);
    EXPECT_EQ(parse_game_mode(names[number]), mode);
  }
  EXPECT_EQ(static_cast<unsigned>(GameMode::BattleRoyale), 4u);
  EXPECT_EQ(game_mode_name(GameModeResource{}.mode), "standard");
}

TEST(GameModeTest, OnlyVizedivizAndMode036KeepRecordsUnderTheirOwnPrefix) {
  struct Case {
    GameMode mode;
    const char* inventory_key;
  };
  const Case cases[] = {
      {GameMode::Standard, "serialized_player_inventory"},
      {GameMode::Trade, "serialized_player_inventory"},
      {GameMode::Solo, "serialized_player_inventory"},
      {GameMode::Pvp, "serialized_player_inventory"},
      {GameMode::BattleRoyale, "serialized_player_inventory"},
      {GameMode::Vizedivizi, "vizedivizi_serialized_player_inventory"},
      {GameMode::Mode036, "mode036_serialized_player_inventory"},
  };
  for (const Case& c : cases) {
    const auto number = static_cast<std::uint32_t>(c.mode);
    EXPECT_EQ(game_mode_storage_prefix("serialized_player_inventory", c.mode), c.inventory_key) << number;
  }
  EXPECT_EQ(game_mode_storage_prefix("storage_chest", GameMode::Mode036),
            "mode036_storage_chest");
}

}  // namespace
}  // namespace velmoran::core::gameworld

#pragma once
// Badge kinds by name, the badge list a player is authorized with, and the
// item-skin list sent in `UnlockItemSkins`.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modules/authentication/components.h"
#include "utils/expected.h"

namespace velmoran::protos {
class ItemSkins;  // modules/network/protos/main.msg.h
}  // namespace velmoran::protos

namespace velmoran::modules::authentication {

inline constexpr std::size_t kBadgeKindCount = 45;

// The badge names by number. 20-44 are the prestige badges "prestige_1" to
// "prestige_25".
inline constexpr std::array<std::string_view, kBadgeKindCount> kBadgeNames = {
    "developer",      "supporter",      "youtuberbronze", "administrator", "monthly",     "friend",
    "translator",     "youtubersilver", "youtubergold",   "youtuberplatinum", "cupbronze", "cupsilver",
    "cupgold",        "cupplatinum",    "void",           "superdeveloper", "premium",     "mapmaker",
    "topdonate",      "robot",          "prestige_1",     "prestige_2",     "prestige_3",  "prestige_4",
    "prestige_5",     "prestige_6",     "prestige_7",     "prestige_8",     "prestige_9",  "prestige_10",
    "prestige_11",    "prestige_12",    "prestige_13",    "prestige_14",    "prestige_15", "prestige_16",
    "prestige_17",    "prestige_18",    "prestige_19",    "prestige_20",    "prestige_21", "prestige_22",
    "prestige_23",    "prestige_24",    "prestige_25",
};

// The badge of a name, compared after full Unicode lower-casing; fails with
// "no match" for anything else (blanks around the name included).
Expected<BadgeKind> parse_badge_name(std::string_view name);

// The badges a player is authorized with: the account's codes in order,
// without codes that name no badge, and without the youtuber badges unless
// the player's name is one of `accepted_names`.
std::vector<BadgeKind> filter_badges(const std::vector<std::int32_t>& codes, std::string_view player_name,
                                     const std::vector<std::string>& accepted_names);

// One `ItemSkins` entry per item kind of the account's unlocked item skins.
std::vector<velmoran::protos::ItemSkins> item_skin_list(
    const std::unordered_map<std::int32_t, std::vector<std::int32_t>>& unlocked_item_skins);

}  // namespace velmoran::modules::authentication

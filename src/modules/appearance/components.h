#pragma once
// The character skins and weapon skins the server knows, and under which
// conditions a player may wear them. Both tables are read from the settings
// once at world set-up and never change afterwards.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::appearance {

// A character skin by number, 0-45.
using SkinKind = std::uint8_t;

inline constexpr std::size_t kSkinKindCount = 46;

// The skin names by number.
inline constexpr std::array<std::string_view, kSkinKindCount> kSkinNames = {
    "knight",       "girl",          "quadknight",  "girlwithpigtails", "samurai",      "blondeknight",
    "thief",        "santagirl",     "boneknight",  "spiderknight",     "premiumdarkknight", "halloween",
    "anime",        "robot",         "soldier",     "cube",             "steamwarrior", "banshee",
    "chosenbynightmare", "mascot",   "berserk",     "swamppioneer",     "voidknight",   "harlequin",
    "mussurian",    "ninja",         "kitsune",     "kitsunefree",      "polarwalker",  "xenomorph",
    "symbiont",     "shrek",         "heavenknight", "mascotwoman",     "plaguedoctor", "daemon",
    "catgirl",      "snowman",       "shaman",      "cernianshieldmaiden", "rabbit",    "grinch",
    "angel",        "manyfaceddaemon", "fairy",     "rabbitviking",
};

struct SkinEntry {
  bool only_official_servers = false;
  bool locked = false;     // the account must have unlocked it
  bool ad_skin = false;    // granted by watching an advertisement
  SkinKind ty = 0;
};

// World resource: at most one entry per skin kind.
struct Skins {
  std::unordered_map<SkinKind, SkinEntry> entries;
};

struct WeaponSkin {
  std::int32_t id = 0;  // the skin's number within its item kind
  inventory::ItemType item_type = inventory::kNoItem;
  bool only_official_servers = false;
  bool locked = false;
  bool premium = false;
};

// World resource: keyed by the settings entry's name.
struct WeaponSkins {
  std::unordered_map<std::string, WeaponSkin> entries;
};

}  // namespace velmoran::modules::appearance

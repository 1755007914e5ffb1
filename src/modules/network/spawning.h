#pragma once
// The rules a spawn request is measured against, as plain functions of their
// inputs: who may jump the queue, who counts as subscribed, how a nickname is
// cleaned, which skins a player may wear, which badges a new player shows,
// and how the client's module report is read. The spawn system applies them
// to the world.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend_client/user_data.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/appearance/components.h"
#include "modules/authentication/components.h"
#include "modules/gamemode/components.h"
#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::network {

inline constexpr std::string_view kSpawningLogTarget = "velmoran::modules::network::spawning";

// Nickname length in user-perceived characters when the setting is missing.
inline constexpr std::uint64_t kDefaultMaxNicknameLength = 24;
// A nickname this long in bytes or longer is not cleaned but replaced.
inline constexpr std::size_t kNicknameReplacedFromBytes = 129;
inline constexpr std::string_view kUnknownNickname = "Unknown";

// Cut to `max_length` characters after trimming, without U+0003, with "<" and
// ">" turned into "[" and "]", then passed through the word filter; "Unknown"
// when that leaves nothing or the input has 129 bytes or more.
std::string clean_nickname(std::string_view nickname, std::uint64_t max_length);

// The text without control characters (C0, DEL, C1), for log lines.
std::string loggable_text(std::string_view text);

// A developer or administrator badge lets a client past a full server, a
// lockdown and (with a valid integrity answer) an address ban.
bool is_privileged(const std::vector<authentication::BadgeKind>* badges);

// A record whose community subscription is active or that has premium.
bool is_subscribed(const backend::UserData* record);

// The character skin a player gets for the requested index. `ad_skin_pick`
// chooses among the advertisement skins (given in ascending kind order) and
// is only called when there is at least one.
template <class Pick>
std::int32_t choose_character_skin(const appearance::Skins& skins, const backend::UserData* record,
                                   std::int32_t requested, bool ad_skin, Pick&& ad_skin_pick);

// Item kind to skin id for the pairs of the two lists a player may use.
std::unordered_map<inventory::ItemType, std::int32_t> choose_weapon_skins(
    const appearance::WeaponSkins& weapon_skins, const backend::UserData* record,
    const std::vector<std::int32_t>& item_indexes, const std::vector<std::int32_t>& item_skin_indexes);

// A new player's badges: the record's valid codes (youtuber badges only under
// one of the account's channel names), without administrator, with the
// April-fools superdeveloper when `april_fools_win`, premium and the prestige
// badge.
std::vector<authentication::BadgeKind> new_player_badges(const backend::UserData& record, std::string_view nickname,
                                                         bool april_fools_win);

// Whether the entity is of the player kind.
bool is_player(const ecs::World& world, ecs::Entity entity);

// The analytics name of a requested skin: its name for 1-45, else "knight".
std::string_view skin_name_for_analytics(std::int32_t requested);

// The client's module report from the `env` of its spawn request: nothing
// when it is empty or does not decode, inflates past 4095 bytes, or has 256
// lines or more.
std::optional<std::string> read_module_report(std::string_view env);

// ---- implementation of the template ----

template <class Pick>
std::int32_t choose_character_skin(const appearance::Skins& skins, const backend::UserData* record,
                                   std::int32_t requested, bool ad_skin, Pick&& ad_skin_pick) {
  std::int32_t skin = 0;
  const auto entry = requested >= 0 && requested < std::int32_t(appearance::kSkinKindCount)
                         ? skins.entries.find(static_cast<appearance::SkinKind>(requested))
                         : skins.entries.end();
  if (entry != skins.entries.end()) {
    // A skin meant for official servers falls back to the default here.
    const std::int32_t r = entry->second.only_official_servers ? 0 : requested;
    if (!entry->second.locked) {
      skin = r;
    } else if (record != nullptr) {
      const bool owned = std::find(record->unlocked_skins.begin(), record->unlocked_skins.end(), r) !=
                         record->unlocked_skins.end();
      if (record->is_premium() || owned) skin = r;
    }
  }
  if (ad_skin) {
    std::vector<std::int32_t> ad_skins;
    for (const auto& [kind, e] : skins.entries) {
      if (e.ad_skin) ad_skins.push_back(kind);
    }
    std::sort(ad_skins.begin(), ad_skins.end());
    if (!ad_skins.empty()) skin = ad_skins[ad_skin_pick(ad_skins.size())];
  }
  return skin;
}

}  // namespace velmoran::modules::network

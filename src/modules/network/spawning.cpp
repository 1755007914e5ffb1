#include "modules/network/spawning.h"

#include <fmt/format.h>

#include <array>
#include <span>

#include "crypto/decode_data.h"
#include "entities/components.h"
#include "modules/authentication/badges.h"
#include "utils/base64.h"
#include "utils/text.h"
#include "wordsieve/wordsieve.h"

namespace velmoran::modules::network {
namespace {

constexpr authentication::BadgeKind kDeveloper = 0;
constexpr authentication::BadgeKind kAdministrator = 3;
constexpr authentication::BadgeKind kSuperdeveloper = 15;
constexpr authentication::BadgeKind kPremium = 16;
constexpr authentication::BadgeKind kFirstPrestige = 20;

// The module report: at most this much text and fewer lines than this.
constexpr std::size_t kMaxModuleReportBytes = 4095;
constexpr std::size_t kModuleReportLineLimit = 256;

// The position mask of the report's scrambling, shared with the game client:
// an arithmetic sequence of step 31 from 7, modulo 256.
std::uint8_t report_position_mask(std::size_t index) { return std::uint8_t((index * 31 + 7) & 0xFF); }

}  // namespace

bool is_player(const ecs::World& world, ecs::Entity entity) {
  const auto* type = world.get<entities::EntityTypeComponent>(entity);
  return type != nullptr && type->kind == entities::EntityType::Player;
}

std::string clean_nickname(std::string_view nickname, std::uint64_t max_length) {
  if (nickname.size() >= kNicknameReplacedFromBytes) return std::string(kUnknownNickname);
  std::string text(trim_unicode(nickname));
  truncate_graphemes(text, static_cast<std::size_t>(std::min<std::uint64_t>(max_length, SIZE_MAX)));
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\x03') continue;
    out.push_back(c == '<' ? '[' : c == '>' ? ']' : c);
  }
  if (out.empty()) return std::string(kUnknownNickname);
  // Filtered last, as other players will read it: a listed word can neither
  // be split by a character removed above nor be left by the cut.
  return wordsieve::filter_profanity(out);
}

std::string loggable_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) continue;
    // C1 controls are U+0080-U+009F: 0xC2 followed by 0x80-0x9F in UTF-8.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      ++i;
      continue;
    }
    out.push_back(char(c));
  }
  return out;
}

bool is_privileged(const std::vector<authentication::BadgeKind>* badges) {
  if (badges == nullptr) return false;
  return std::any_of(badges->begin(), badges->end(),
                     [](authentication::BadgeKind b) { return b == kDeveloper || b == kAdministrator; });
}

bool is_subscribed(const backend::UserData* record) {
  return record != nullptr && (record->is_community_subscription_active() || record->is_premium());
}

std::unordered_map<inventory::ItemType, std::int32_t> choose_weapon_skins(
    const appearance::WeaponSkins& weapon_skins, const backend::UserData* record,
    const std::vector<std::int32_t>& item_indexes, const std::vector<std::int32_t>& item_skin_indexes) {
  std::unordered_map<inventory::ItemType, std::int32_t> chosen;
  const std::size_t pairs = std::min(item_indexes.size(), item_skin_indexes.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    if (item_indexes[i] < 0) continue;
    const inventory::ItemType item = inventory::item_type_from_index(static_cast<std::uint32_t>(item_indexes[i]));
    if (item == inventory::kNoItem) continue;
    const std::int32_t id = item_skin_indexes[i];
    // The table is keyed by entry name; the first entry of this kind and id in
    // name order stands for them all, so the choice does not depend on hashing.
    const appearance::WeaponSkin* skin = nullptr;
    const std::string* skin_name = nullptr;
    for (const auto& [name, entry] : weapon_skins.entries) {
      if (entry.item_type != item || entry.id != id) continue;
      if (skin == nullptr || name < *skin_name) {
        skin = &entry;
        skin_name = &name;
      }
    }
    if (skin == nullptr) continue;
    bool allowed = !skin->locked;
    if (!allowed && record != nullptr) {
      const auto owned = record->unlocked_item_skins.find(std::int32_t(item));
      allowed = record->is_premium() ||
                (owned != record->unlocked_item_skins.end() &&
                 std::find(owned->second.begin(), owned->second.end(), id) != owned->second.end());
    }
    if (allowed) chosen[item] = id;
  }
  return chosen;
}

std::vector<authentication::BadgeKind> new_player_badges(const backend::UserData& record, std::string_view nickname,
                                                         bool april_fools_win) {
  std::vector<authentication::BadgeKind> badges =
      authentication::filter_badges(record.badges, nickname, record.youtube_channel_names);
  std::erase(badges, kAdministrator);
  if (april_fools_win) badges.push_back(kSuperdeveloper);
  if (record.is_premium()) badges.push_back(kPremium);
  if (record.prestige >= 1) {
    const auto prestige = authentication::parse_badge_name(fmt::format("Prestige_{}", record.prestige));
    badges.push_back(prestige ? *prestige : kFirstPrestige);
  }
  return badges;
}

std::string_view skin_name_for_analytics(std::int32_t requested) {
  if (requested >= 1 && requested < std::int32_t(appearance::kSkinKindCount)) return appearance::kSkinNames[requested];
  return appearance::kSkinNames[0];
}

std::optional<std::string> read_module_report(std::string_view env) {
  if (env.size() < 5) return std::nullopt;
  std::uint32_t key = 0;
  for (int i = 0; i < 4; ++i) key += static_cast<unsigned char>(env[i]);
  auto bytes = base64_decode_canonical(env.substr(4));
  if (!bytes) return std::nullopt;
  std::vector<std::uint8_t> plain(bytes->size());
  for (std::size_t i = 0; i < bytes->size(); ++i) {
    plain[i] = std::uint8_t(static_cast<unsigned char>((*bytes)[i]) ^ std::uint8_t(key) ^ report_position_mask(i));
  }
  // Bounded inflation: a small report cannot make the server allocate more
  // than the largest report it would accept.
  auto text = crypto::decode_data(std::span<const std::uint8_t>(plain), kMaxModuleReportBytes);
  if (!text || text->empty() || text->size() > kMaxModuleReportBytes) return std::nullopt;
  if (std::size_t(std::count(text->begin(), text->end(), '\n')) + 1 >= kModuleReportLineLimit) return std::nullopt;
  return std::move(*text);
}

}  // namespace velmoran::modules::network

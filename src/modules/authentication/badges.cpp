#include "modules/authentication/badges.h"

#include <algorithm>

#include "modules/network/protos/main.msg.h"
#include "utils/text.h"

namespace velmoran::modules::authentication {
namespace {

// The youtuber tiers, kept only for channels the caller vouches for.
constexpr std::array<std::int32_t, 4> kYoutuberBadges = {2, 7, 8, 9};

}  // namespace

Expected<BadgeKind> parse_badge_name(std::string_view name) {
  const std::string lowered = to_lower_unicode(name);
  for (std::size_t kind = 0; kind < kBadgeNames.size(); ++kind) {
    if (kBadgeNames[kind] == lowered) return static_cast<BadgeKind>(kind);
  }
  return fail("no match");
}

std::vector<BadgeKind> filter_badges(const std::vector<std::int32_t>& codes, std::string_view player_name,
                                     const std::vector<std::string>& accepted_names) {
  const bool accepted =
      std::find(accepted_names.begin(), accepted_names.end(), player_name) != accepted_names.end();
  std::vector<BadgeKind> kept;
  for (std::int32_t code : codes) {
    // Only 0-44 are badges; a negative code must not wrap into one.
    if (code < 0 || code >= static_cast<std::int32_t>(kBadgeKindCount)) continue;
    const bool youtuber = std::find(kYoutuberBadges.begin(), kYoutuberBadges.end(), code) != kYoutuberBadges.end();
    if (youtuber && !accepted) continue;
    kept.push_back(static_cast<BadgeKind>(code));
  }
  return kept;
}

std::vector<velmoran::protos::ItemSkins> item_skin_list(
    const std::unordered_map<std::int32_t, std::vector<std::int32_t>>& unlocked_item_skins) {
  std::vector<velmoran::protos::ItemSkins> list;
  list.reserve(unlocked_item_skins.size());
  for (const auto& [item, skins] : unlocked_item_skins) {
    velmoran::protos::ItemSkins entry;
    entry.item = item;
    entry.skins = skins;
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace velmoran::modules::authentication

#pragma once
// Tags: small numbered labels on entities that the rules of many systems test
// (what a projectile hits, what may burn, which hits give experience).
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ecs/component.h"
#include "utils/expected.h"

namespace velmoran::modules::tags {

enum class Tag : std::uint8_t {
  Buildings = 0,
  Bullets = 1,
  Units = 2,
  Characters = 3,
  Neutrals = 4,
  Enemies = 5,
  Nature = 6,
  Items = 7,
  Trappable = 8,
  Defense = 9,
  Fireable = 10,
  FireableSource = 11,
  NotAttackable = 12,
  Repairable = 13,
  IgnoreWhenShootFromPlatform = 14,
  AllowFriendlyFire = 15,
  Breakable = 16,
  Pickaxeable = 17,
  Axeable = 18,
  IgnoreExp = 19,
  Floor = 20,
  NonFloor = 21,
  Healable = 22,
  Spider = 23,
  WebTrappable = 24,
  CanBuildUnitsAround = 25,
  CanBuildUnits = 26,
  None = 27,
  IgnoreDropIncrease = 28,
  IgnorePortal = 29,
  IgnoreExplosion = 30,
  Electrical = 31,
  IceTrappable = 32,
  Pig = 33,
  Alert = 34,
  Monster = 35,
  IncrasedTowerDamage = 36,
  TreasureChest = 37,
};

// The settings names, indexed by the tag's value.
inline constexpr std::array<std::string_view, 38> kTagNames = {
    "buildings", "bullets", "units", "characters", "neutrals", "enemies", "nature", "items",
    "trappable", "defense", "fireable", "fireablesource", "notattackable", "repairable",
    "ignorewhenshootfromplatform", "allowfriendlyfire", "breakable", "pickaxeable", "axeable",
    "ignoreexp", "floor", "nonfloor", "healable", "spider", "webtrappable", "canbuildunitsaround",
    "canbuildunits", "none", "ignoredropincrease", "ignoreportal", "ignoreexplosion", "electrical",
    "icetrappable", "pig", "alert", "monster", "incrasedtowerdamage", "treasurechest",
};

inline std::string_view tag_name(Tag tag) { return kTagNames[static_cast<std::size_t>(tag)]; }

// The tag of that name after the Unicode lower-case mapping of the whole text
// (nothing trimmed); "no match" for any other text.
Expected<Tag> parse_tag_name(std::string_view text);

// A factor per tag, applied to hits on entities that carry the tag.
using TagMultipliers = std::unordered_map<Tag, float>;

// The entity's tags in the order its settings list them.
struct TagsComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  static constexpr bool ecs_tracked = true;

  std::vector<Tag> tags;
};

}  // namespace velmoran::modules::tags

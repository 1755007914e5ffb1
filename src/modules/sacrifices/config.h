#pragma once
// What a completed sacrifice may bring: descriptions, each a weight, the
// requirements that let it take part in the draw and the actions one of
// which is performed; and the settings of the sacrifices system.
//
// "sacrifices.config" is read whole or not at all: one bad field, variant,
// kind or tag name, or mode text anywhere leaves no descriptions. Records are
// tables by field name (other keys ignored) or arrays of every field in
// declaration order:
//
//   {"descriptions": [{"chance": 1.0,
//                      "requirements": ["OnlyNight", {"MinPlayers": 2},
//                                       {"EntityTypes": ["player"]}, {"Tags": ["monster"]},
//                                       {"Cooldown": {"group": "g", "timeout": 60.0}}],
//                      "actions": [{"cooldown_group": "g", "action": "heal",
//                                   "args": {"heal": 50.0}, "mode": "all"}]}]}
//
// A requirement is the text of a variant without data ("OnlyNight",
// "OnlyDay") or a table with exactly one key, the variant's name (letter
// case counts); kind and tag names are compared in lower case, the mode
// ("random", "all", "this") too.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/argconfig/config.h"
#include "entities/kinds.h"
#include "modules/tags/components.h"
#include "utils/expected.h"

namespace velmoran::modules::sacrifices {

enum class SacrificesActionMode : std::uint8_t {
  Random,  // one player drawn from those found near the circle
  All,     // every player found, in the order found
  This,    // the circle itself
};

struct SacrificesAction {
  // Started when this action is drawn; empty: none.
  std::string cooldown_group;
  // The native action's name.
  std::string action;
  // Handed to the native action unchanged; null is the empty value.
  std::shared_ptr<const ConfigNode> args;
  SacrificesActionMode mode = SacrificesActionMode::Random;
};

namespace requirement {
// The target's kind is listed (an empty list never holds).
struct EntityTypes {
  std::vector<entities::EntityType> kinds;
};
// At least that many players were found near the circle.
struct MinPlayers {
  std::uint64_t count = 0;
};
struct OnlyNight {};
struct OnlyDay {};
// The group was never started, or more than `timeout` seconds ago.
struct Cooldown {
  std::string group;
  double timeout = 0.0;
};
// The target carried one of the tags (an empty list never holds).
struct Tags {
  std::vector<tags::Tag> tags;
};
}  // namespace requirement

using SacrificesRequirement = std::variant<requirement::EntityTypes, requirement::MinPlayers, requirement::OnlyNight,
                                           requirement::OnlyDay, requirement::Cooldown, requirement::Tags>;

struct SacrificesDescription {
  // The weight in the draw among the descriptions whose requirements hold.
  float chance = 0.0f;
  std::vector<SacrificesRequirement> requirements;
  std::vector<SacrificesAction> actions;
};

struct SacrificesConfig {
  std::vector<SacrificesDescription> descriptions;
};

// The cooldown groups' last start, in game seconds (`Time::total`).
using CooldownStarts = std::unordered_map<std::string, double>;

// What the requirements of one completed sacrifice are tested against.
struct SacrificeContext {
  std::span<const tags::Tag> target_tags;
  const CooldownStarts& cooldowns;
  std::uint64_t players = 0;
  double now = 0.0;
  std::uint16_t target_type = 0;
  bool night = false;
};

bool requirement_holds(const SacrificesRequirement& requirement, const SacrificeContext& context);
bool requirements_hold(std::span<const SacrificesRequirement> requirements, const SacrificeContext& context);

// Reads the whole record from a configuration value; the actions' arguments
// keep the value's source.
Expected<SacrificesConfig> read_sacrifices_config(const ConfigNode& value);

// The system's settings: "sacrifices.config", "sacrifices.radius" (64-bit,
// narrowed) and "sacrifices.tick" (seconds). A missing or unreadable number
// keeps 0, as does one that is not finite; an unreadable config gives no
// descriptions and its error in `config_error` (a missing key gives none).
struct SacrificesSettings {
  std::vector<SacrificesDescription> descriptions;
  float radius = 0.0f;
  double tick = 0.0;
  std::optional<std::string> config_error;
};
SacrificesSettings read_sacrifices_settings(const Config& config);

}  // namespace velmoran::modules::sacrifices

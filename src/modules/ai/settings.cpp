/*
 * Fills a mob's tuning record and its target search record from configuration keys. Two constant
 * tables pair a key suffix with either a plain field or a custom reader, and both public readers
 * hand their table to the same read_keys call. Custom readers cover values that need translating:
 * item names, entity kinds and "tag:priority" texts. No state is kept between calls; results go
 * straight into the component passed in, and a priority text that can't be parsed surfaces as a
 * SettingsError carrying its key.
 */
#include "modules/ai/settings.h"


#include <charconv>
#include <span>
#include <string>

#include "core/argconfig/settings_reader.h"
#include "entities/kind_settings.h"
#include "modules/tags/settings.h"

namespace velmoran::modules::ai {
namespace {

void read_weapon(const Config& config, const std::string& key, BehaviorDataComponent& behavior) {
  if (const auto weapon = inventory::read_optional_item_type(config, key)) behavior.weapon = *weapon;
}

// The timer and its period share one key, so a configured mob starts with its timer equal to the
// period. Dropping either row would let the two values drift apart.
constexpr settings::Key<BehaviorDataComponent> kKeys[] = {
    settings::field<&BehaviorDataComponent::free_state_point_choose_distance>(
        ".behavior.free_state_point_choose_distance"),
    settings::field<&BehaviorDataComponent::free_state_timeout_max>(".behavior.free_state_timeout_max"),
    settings::field<&BehaviorDataComponent::free_state_home_radius>(".behavior.free_state_home_radius"),
    settings::field<&BehaviorDataComponent::free_state_move_timeout_max>(".behavior.free_state_move_timeout_max"),
    settings::field<&BehaviorDataComponent::break_attack_timer>(".behavior.break_attack_timeout_max"),
    settings::field<&BehaviorDataComponent::break_attack_timeout_max>(".behavior.break_attack_timeout_max"),
    settings::field<&BehaviorDataComponent::break_attack_timeout_threshold>(
        ".behavior.break_attack_timeout_threshold"),
    settings::field<&BehaviorDataComponent::allow_attack_many>(".behavior.allow_attack_many"),
    settings::field<&BehaviorDataComponent::scary_distance>(".behavior.scary_distance"),
    {".behavior.weapon", &read_weapon},
    settings::field<&BehaviorDataComponent::always_look_on_target>(".behavior.always_look_on_target"),
    settings::field<&BehaviorDataComponent::aoe_radius>(".behavior.aoe_radius"),
    settings::field<&BehaviorDataComponent::aoe_push>(".behavior.aoe_push"),
    settings::field<&BehaviorDataComponent::aoe_tag_mul>(".behavior.aoe_tag_mul"),
    settings::field<&BehaviorDataComponent::rage_run_distance>(".behavior.rage_run_distance"),
    settings::field<&BehaviorDataComponent::rage_run_speed_multiplier>(".behavior.rage_run_speed_multiplier"),
};

// A decimal signed 32-bit number, an optional sign first, nothing else.
std::optional<std::int32_t> parse_priority(std::string_view text) {
  // std::from_chars takes a leading '-' but no '+', so the plus is stripped by hand. The second
  // check is needed because "+-5" would otherwise reach from_chars as "-5" and pass.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An error code covers text without digits and values beyond 32 bits; the end check refuses
  // trailing characters, so "12x" gives nothing rather than 12.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void read_priorities(const Config& config, const std::string& key, TargetSearchComponent& search) {
  const auto texts = settings::get_string_list(config, key);
  if (!texts) return;
  // The whole list is parsed before the field is touched, so one bad text throws and leaves the
  // earlier priorities in place.
  auto parsed = parse_target_priorities(*texts);
  if (!parsed) throw settings::SettingsError(key, parsed.error());
  search.priorities = std::move(*parsed);
}

// The list to fill is a template argument, which lets one function serve several rows while each
// instance still fits the table's plain reader signature. A list that was read replaces the old
// one; it is not appended.
template <std::vector<entities::EntityType> TargetSearchComponent::*List>
void read_kinds(const Config& config, const std::string& key, TargetSearchComponent& search) {
  if (auto kinds = entities::read_entity_kind_list(config, key)) search.*List = std::move(*kinds);
}

constexpr settings::Key<TargetSearchComponent> kSearchKeys[] = {
    {".behavior.priorities", &read_priorities},
    {".behavior.agressive", &read_kinds<&TargetSearchComponent::agressive>},
    {".behavior.scary", &read_kinds<&TargetSearchComponent::scary>},
    settings::field<&TargetSearchComponent::agressive_tags>(".behavior.agressive_tags"),
    settings::field<&TargetSearchComponent::scary_tags>(".behavior.scary_tags"),
    settings::field<&TargetSearchComponent::ignore_tags>(".behavior.ignore_tags"),
    {".behavior.ignore", &read_kinds<&TargetSearchComponent::ignore>},
    settings::field<&TargetSearchComponent::vision_radius_low>(".behavior.vision_radius_low"),
    settings::field<&TargetSearchComponent::vision_radius_high>(".behavior.vision_radius_high"),
};

}  // namespace

void read_behavior_component(BehaviorDataComponent& behavior, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kKeys), behavior, prefix, config);
}

Expected<std::vector<TargetPriority>> parse_target_priorities(std::span<const std::string> texts) {
  std::vector<TargetPriority> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) {
    const std::string_view whole = text;
    const std::size_t colon = whole.find(':');
    if (colon == std::string_view::npos) return fail("'" + text + "' is not \"tag:priority\"");
    std::string_view number = whole.substr(colon + 1);
    // Cuts at a second colon: "a:-3:x" leaves "-3:x" here and then "-3". Without a second colon,
    // find gives npos and substr keeps everything.
    number = number.substr(0, number.find(':'));
    const auto priority = parse_priority(number);
    // The number is checked before the tag, so a text wrong in both is reported for its number.
    // Accepted entries keep their input order, and duplicates stay.
    if (!priority) return fail("'" + text + "' has no whole-number priority");
    const auto tag = tags::parse_tag_name(whole.substr(0, colon));
    if (!tag) return fail("'" + text + "' names no tag");
    out.emplace_back(static_cast<std::uint8_t>(*tag), *priority);
  }
  return out;
}

void read_behavior_priorities(TargetSearchComponent& search, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kSearchKeys), search, prefix, config);
}

}  // namespace velmoran::modules::ai

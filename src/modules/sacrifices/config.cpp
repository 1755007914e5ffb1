#include "modules/sacrifices/config.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

#include "core/argconfig/config_json.h"
#include "core/argconfig/finite_settings.h"
#include "core/argconfig/record_reader.h"

namespace velmoran::modules::sacrifices {
namespace {

using records::Json;
using records::invalid_type;
using records::lower;
using records::node_of;
using records::read_count;
using records::read_list;
using records::read_number;
using records::read_text;
using records::record_fields;

// ---- the records -------------------------------------------------------

Expected<SacrificesActionMode> read_mode(const Json& value) {
  auto text = read_text(value);
  if (!text) return fail(text.error());
  const std::string mode = lower(*text);
  if (mode == "random") return SacrificesActionMode::Random;
  if (mode == "all") return SacrificesActionMode::All;
  if (mode == "this") return SacrificesActionMode::This;
  return fail("no match");
}

Expected<SacrificesAction> read_action(const Json& value, const std::shared_ptr<const std::string>& source) {
  auto fields = record_fields<4>(value, "SacrificesAction", {"cooldown_group", "action", "args", "mode"},
                                 {false, true, true, true});
  if (!fields) return fail(fields.error());
  const auto& [group, name, args, mode] = *fields;
  SacrificesAction action;
  if (group != nullptr) {
    auto text = read_text(*group);
    if (!text) return fail(text.error());
    action.cooldown_group = std::move(*text);
  }
  auto text = read_text(*name);
  if (!text) return fail(text.error());
  action.action = std::move(*text);
  if (!args->is_null()) action.args = std::make_shared<const ConfigNode>(node_of(*args, source));
  auto read = read_mode(*mode);
  if (!read) return fail(read.error());
  action.mode = *read;
  return action;
}

constexpr std::array<std::string_view, 6> kVariants = {"EntityTypes", "MinPlayers", "OnlyNight",
                                                       "OnlyDay",     "Cooldown",   "Tags"};

Expected<SacrificesRequirement> read_variant(std::string_view name, const Json* data) {
  const auto needs_data = [&](std::string_view kind) -> std::optional<std::string> {
    if (data == nullptr) return "invalid type: unit variant, expected " + std::string(kind) + " variant";
    return std::nullopt;
  };
  if (name == "OnlyNight" || name == "OnlyDay") {
    if (data != nullptr && !data->is_null()) return fail(invalid_type(*data, "unit variant"));
    if (name == "OnlyNight") return SacrificesRequirement{requirement::OnlyNight{}};
    return SacrificesRequirement{requirement::OnlyDay{}};
  }
  if (name == "EntityTypes") {
    if (auto error = needs_data("newtype")) return fail(*error);
    auto kinds = read_list<entities::EntityType>(*data, [](const Json& element) -> Expected<entities::EntityType> {
      auto text = read_text(element);
      if (!text) return fail(text.error());
      auto kind = entities::parse_entity_type(*text);
      if (!kind) return fail("unknown entity kind \"" + *text + "\"");
      return *kind;
    });
    if (!kinds) return fail(kinds.error());
    return SacrificesRequirement{requirement::EntityTypes{std::move(*kinds)}};
  }
  if (name == "MinPlayers") {
    if (auto error = needs_data("newtype")) return fail(*error);
    auto count = read_count(*data);
    if (!count) return fail(count.error());
    return SacrificesRequirement{requirement::MinPlayers{*count}};
  }
  if (name == "Cooldown") {
    if (auto error = needs_data("struct")) return fail(*error);
    auto fields = record_fields<2>(*data, "Cooldown", {"group", "timeout"}, {true, true});
    if (!fields) return fail(fields.error());
    auto group = read_text(*(*fields)[0]);
    if (!group) return fail(group.error());
    auto timeout = read_number(*(*fields)[1]);
    if (!timeout) return fail(timeout.error());
    return SacrificesRequirement{requirement::Cooldown{std::move(*group), *timeout}};
  }
  if (name == "Tags") {
    if (auto error = needs_data("newtype")) return fail(*error);
    auto list = read_list<tags::Tag>(*data, [](const Json& element) -> Expected<tags::Tag> {
      auto text = read_text(element);
      if (!text) return fail(text.error());
      auto tag = tags::parse_tag_name(*text);
      if (!tag) return fail("unknown tag \"" + *text + "\"");
      return *tag;
    });
    if (!list) return fail(list.error());
    return SacrificesRequirement{requirement::Tags{std::move(*list)}};
  }
  return fail(records::unknown_variant(name, kVariants));
}

Expected<SacrificesRequirement> read_requirement(const Json& value) {
  if (value.is_string()) return read_variant(value.get_ref<const std::string&>(), nullptr);
  if (value.is_object() && value.size() == 1) return read_variant(value.begin().key(), &value.begin().value());
  return fail(records::enum_shape_error("SacrificesRequirement"));
}

Expected<SacrificesDescription> read_description(const Json& value, const std::shared_ptr<const std::string>& source) {
  auto fields = record_fields<3>(value, "SacrificesDescription", {"chance", "requirements", "actions"},
                                 {true, true, true});
  if (!fields) return fail(fields.error());
  const auto& [chance, requirements, actions] = *fields;
  SacrificesDescription description;
  auto weight = read_number(*chance);
  if (!weight) return fail(weight.error());
  description.chance = static_cast<float>(*weight);
  auto read_requirements = read_list<SacrificesRequirement>(*requirements, read_requirement);
  if (!read_requirements) return fail(read_requirements.error());
  description.requirements = std::move(*read_requirements);
  auto read_actions = read_list<SacrificesAction>(
      *actions, [&](const Json& element) { return read_action(element, source); });
  if (!read_actions) return fail(read_actions.error());
  description.actions = std::move(*read_actions);
  return description;
}

}  // namespace

bool requirement_holds(const SacrificesRequirement& requirement, const SacrificeContext& context) {
  return std::visit(
      [&](const auto& r) -> bool {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, requirement::EntityTypes>) {
          return std::any_of(r.kinds.begin(), r.kinds.end(), [&](entities::EntityType kind) {
            return entities::entity_type_code(kind) == context.target_type;
          });
        } else if constexpr (std::is_same_v<R, requirement::MinPlayers>) {
          return context.players >= r.count;
        } else if constexpr (std::is_same_v<R, requirement::OnlyNight>) {
          return context.night;
        } else if constexpr (std::is_same_v<R, requirement::OnlyDay>) {
          return !context.night;
        } else if constexpr (std::is_same_v<R, requirement::Cooldown>) {
          const auto started = context.cooldowns.find(r.group);
          // Strictly more than the timeout: at exactly the timeout it still waits.
          return started == context.cooldowns.end() || context.now - started->second > r.timeout;
        } else {
          return std::any_of(r.tags.begin(), r.tags.end(), [&](tags::Tag tag) {
            return std::find(context.target_tags.begin(), context.target_tags.end(), tag) != context.target_tags.end();
          });
        }
      },
      requirement);
}

bool requirements_hold(std::span<const SacrificesRequirement> requirements, const SacrificeContext& context) {
  return std::all_of(requirements.begin(), requirements.end(),
                     [&](const SacrificesRequirement& r) { return requirement_holds(r, context); });
}

Expected<SacrificesConfig> read_sacrifices_config(const ConfigNode& value) {
  auto fields = record_fields<1>(value.value, "SacrificesConfig", {"descriptions"}, {true});
  if (!fields) return fail(fields.error());
  auto descriptions = read_list<SacrificesDescription>(
      *(*fields)[0], [&](const Json& element) { return read_description(element, value.source); });
  if (!descriptions) return fail(descriptions.error());
  return SacrificesConfig{std::move(*descriptions)};
}

SacrificesSettings read_sacrifices_settings(const Config& config) {
  SacrificesSettings out;
  if (const ConfigNode* node = config.node("sacrifices.config")) {
    auto read = read_sacrifices_config(*node);
    if (read) {
      out.descriptions = std::move(read->descriptions);
    } else {
      out.config_error = read.error();
    }
  }
  if (auto radius = settings::get_finite_f32(config, "sacrifices.radius")) out.radius = *radius;
  if (auto tick = settings::get_finite_f64(config, "sacrifices.tick")) out.tick = *tick;
  return out;
}

}  // namespace velmoran::modules::sacrifices

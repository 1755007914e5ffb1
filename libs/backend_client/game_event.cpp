#include "backend_client/game_event.h"

#include <algorithm>
#include <array>
#include <limits>

#include <nlohmann/json.hpp>

#include "backend_client/game_event_json.h"
#include "utils/json_text.h"
#include "utils/text.h"

namespace velmoran::backend {
namespace {

using Json = nlohmann::json;

std::string unknown_variant(std::string_view name) {
  std::string text = "unknown variant `";
  text += name;
  text += "`, expected one of ";
  for (std::size_t i = 0; i < kGameEventKindNames.size(); ++i) {
    if (i > 0) text += ", ";
    text += '`';
    text += kGameEventKindNames[i];
    text += '`';
  }
  return text;
}

Expected<std::string> read_text_member(const Json& value, const char* name) {
  const auto found = value.find(name);
  if (found == value.end()) return fail(std::string("missing field `") + name + "`");
  if (!found->is_string()) return fail(std::string("invalid type for `") + name + "`: expected a string");
  return found->get<std::string>();
}

Expected<EventTime> read_time_member(const Json& value, const char* name) {
  auto text = read_text_member(value, name);
  if (!text) return fail(text.error());
  auto time = parse_rfc3339(*text);
  if (!time) return fail(std::string("invalid `") + name + "`: " + time.error());
  return to_event_time(*time);
}

}  // namespace

std::optional<GameEventKind::Type> game_event_kind_by_display_name(std::string_view name) {
  // The kinds' names are ASCII; a lower-cased name longer than the longest
  // matches none.
  constexpr std::size_t kLongest = [] {
    std::size_t longest = 0;
    for (const std::string_view kind : kGameEventKindNames) longest = std::max(longest, kind.size());
    return longest;
  }();
  std::array<char, kLongest> lowered{};
  const auto length = lower_ascii_form(name, lowered);
  if (!length) return std::nullopt;
  return game_event_kind_type(std::string_view(lowered.data(), *length));
}

UtcTime to_utc_time(EventTime time) {
  using namespace std::chrono;
  const auto seconds = floor<std::chrono::seconds>(time);
  return {seconds.time_since_epoch().count(), static_cast<std::uint32_t>((time - seconds).count())};
}

// Nanoseconds in 64 bits reach from 1677 to 2262; a time beyond either end
// (a "never ends" 9999-12-31) stands at that end, so it keeps its order with
// every other time instead of wrapping around.
EventTime to_event_time(const UtcTime& time) {
  constexpr std::int64_t kLastSecond = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
  constexpr std::int64_t kFirstSecond = std::numeric_limits<std::int64_t>::min() / 1'000'000'000 + 1;
  if (time.unix_seconds > kLastSecond) return EventTime::max();
  if (time.unix_seconds < kFirstSecond) return EventTime::min();
  return EventTime(std::chrono::seconds(time.unix_seconds)) + std::chrono::nanoseconds(time.nanoseconds);
}

std::int64_t event_unix_seconds(EventTime time) {
  return std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
}

std::string game_event_kind_json(const GameEventKind& kind) {
  std::string out = "{\"type\":";
  json_text::append_string(out, kGameEventKindNames[static_cast<std::size_t>(kind.type)]);
  if (GameEventKind::has_coef(kind.type)) {
    out += ",\"coef\":";
    json_text::append_number(out, kind.coef);
  }
  out.push_back('}');
  return out;
}

std::string event_time_text(EventTime time) { return format_rfc3339_utc(to_utc_time(time)); }

std::string game_event_json(const GameEvent& event) {
  std::string out = "{\"id\":";
  json_text::append_string(out, event.id);
  out += ",\"header\":";
  json_text::append_string(out, event.header);
  out += ",\"description\":";
  json_text::append_string(out, event.description);
  out += ",\"start_time\":";
  json_text::append_string(out, event_time_text(event.start_time));
  out += ",\"finish_time\":";
  json_text::append_string(out, event_time_text(event.finish_time));
  out += ",\"kind\":";
  out += game_event_kind_json(event.kind);
  out.push_back('}');
  return out;
}

namespace {

// A kind's number (0 to 18) as JSON: a whole number in that range.
Expected<GameEventKind::Type> kind_of_number(const Json& value) {
  using Kind = GameEventKind;
  const bool in_range = value.is_number_unsigned() ? value.get<std::uint64_t>() < Kind::kCount
                        : value.is_number_integer()
                            ? value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() < std::int64_t(Kind::kCount)
                            : false;
  if (!in_range) return fail("invalid value: expected variant index 0 <= i < 19");
  return static_cast<Kind::Type>(value.get<std::int64_t>());
}

}  // namespace

Expected<GameEventKind> read_game_event_kind(const Json& value) {
  using Kind = GameEventKind;
  // A bare number stands for a kind without content.
  if (value.is_number_integer() || value.is_number_unsigned()) {
    const auto type = kind_of_number(value);
    if (!type) return fail(type.error());
    if (Kind::has_coef(*type)) return fail("missing field `coef`");
    return Kind{*type, 0.0f};
  }
  if (!value.is_object() || !value.contains("type") || !(value["type"].is_string() || value["type"].is_number())) {
    return fail("internally tagged enum GameEventKind");
  }
  // "type" names the kind by its serialized name or by its number.
  std::optional<Kind::Type> type;
  if (value["type"].is_number()) {
    auto numbered = kind_of_number(value["type"]);
    if (!numbered) return fail(numbered.error());
    type = *numbered;
  } else {
    const auto& name = value["type"].get_ref<const std::string&>();
    type = game_event_kind_type(name);
    if (!type) return fail(unknown_variant(name));
  }
  Kind kind{*type, 0.0f};
  if (Kind::has_coef(*type)) {
    if (!value.contains("coef") || !value["coef"].is_number()) return fail("missing field `coef`");
    kind.coef = static_cast<float>(value["coef"].get<double>());
  }
  return kind;
}

Expected<GameEvent> read_game_event(const Json& value) {
  if (!value.is_object()) return fail("invalid type: expected a game event record");
  GameEvent event;
  auto id = read_text_member(value, "id");
  if (!id) return fail(id.error());
  event.id = std::move(*id);
  auto header = read_text_member(value, "header");
  if (!header) return fail(header.error());
  event.header = std::move(*header);
  auto description = read_text_member(value, "description");
  if (!description) return fail(description.error());
  event.description = std::move(*description);
  auto start = read_time_member(value, "start_time");
  if (!start) return fail(start.error());
  event.start_time = *start;
  auto finish = read_time_member(value, "finish_time");
  if (!finish) return fail(finish.error());
  event.finish_time = *finish;
  const auto kind = value.find("kind");
  if (kind == value.end()) return fail("missing field `kind`");
  auto read_kind = read_game_event_kind(*kind);
  if (!read_kind) return fail(read_kind.error());
  event.kind = *read_kind;
  return event;
}

Expected<GameEventKind> read_game_event_kind_json(std::string_view text) {
  const Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return fail("not JSON");
  return read_game_event_kind(value);
}

Expected<GameEvent> read_game_event_json(std::string_view text) {
  const Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return fail("not JSON");
  return read_game_event(value);
}

}  // namespace velmoran::backend

#include "modules/seasonalevents/hunt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/environment/anchor.h"
#include "utils/random.h"

namespace velmoran::modules::seasonalevents {
namespace {

// Draws run from 0 to 100, so a chance of 101 always wins.
constexpr std::int32_t kCertain = 101;

bool hunts_in(gamemode::GameMode mode) {
  return mode != gamemode::GameMode::Pvp && mode != gamemode::GameMode::BattleRoyale;
}

bool alive_with_health(const ecs::Entities& entities, const ecs::Storage<health::HealthComponent>* healths,
                       ecs::Entity e) {
  const auto* health = ecs::try_get(healths, e);
  return health != nullptr && entities.is_alive(e) && health->health.value > 0.0f;
}

void append_coordinate(std::string& out, float value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::signbit(value)) out.push_back('-');
  const float magnitude = std::fabs(value);
  if (std::isinf(magnitude)) {
    out += "inf";
    return;
  }
  if (magnitude == 0.0f) {
    out += "0.0";
    return;
  }
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
  const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e_at = scientific.find('e');
  std::string digits;
  for (const char c : scientific.substr(0, e_at)) {
    if (c != '.') digits.push_back(c);
  }
  const int exponent = std::atoi(std::string(scientific.substr(e_at + 1)).c_str());
  if (magnitude < 1e-4f || magnitude >= 1e16f) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out += std::to_string(exponent);
    return;
  }
  const int integer_digits = exponent + 1;  // 0 or fewer below 1
  if (integer_digits <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-integer_digits), '0');
    out += digits;
  } else if (static_cast<std::size_t>(integer_digits) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(integer_digits) - digits.size(), '0');
    out += ".0";
  } else {
    out.append(digits, 0, static_cast<std::size_t>(integer_digits));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(integer_digits));
  }
}

}  // namespace

KindSet kind_set(std::span<const entities::EntityType> kinds) {
  KindSet set;
  for (const entities::EntityType kind : kinds) set.set(entities::entity_type_code(kind));
  return set;
}

void collect_alive_entities_of_types(const ecs::World& world, const KindSet& kinds, std::vector<HuntCandidate>& out) {
  out.clear();
  if (kinds.none()) return;
  const auto* types = ecs::try_read<entities::EntityTypeComponent>(world);
  const auto* transforms = ecs::try_read<TransformComponent>(world);
  if (types == nullptr || transforms == nullptr) return;
  const auto* healths = ecs::try_read<health::HealthComponent>(world);
  // Most entities are of other kinds: their transform is never looked at.
  ecs::join(world.entities(), *types).each([&](ecs::Entity e, const entities::EntityTypeComponent& type) {
    if (!kinds.test(entities::entity_type_code(type.kind))) return;
    const auto* transform = transforms->get(e);
    if (transform == nullptr) return;
    std::optional<float> health;
    if (const auto* h = ecs::try_get(healths, e)) {
      if (!(h->health.value > 0.0f)) return;
      health = h->health.value;
    }
    out.push_back({e, type.kind, health, transform->position.value});
  });
}

std::string hunt_point_text(Vec2 point) {
  std::string out = "[";
  append_coordinate(out, point.x);
  out += ", ";
  append_coordinate(out, point.y);
  out.push_back(']');
  return out;
}

deathspawn::DeathSpawnComponent prize_rule(entities::EntityType prize) {
  deathspawn::DeathSpawnComponent rule;
  rule.death_entity_set.push_back({kCertain, {{prize, 1}}});
  return rule;
}

Hunt::Hunt(HuntKind kind, HuntSettings settings, spawner::EntityMaker make)
    : kind_(kind), settings_(std::move(settings)), targets_(kind_set(settings_.target_types)), make_(make) {}

std::optional<entities::EntityType> Hunt::choose_prize() const {
  const auto& prizes = settings_.prizes;
  if (prizes.empty()) return std::nullopt;
  if (prizes.size() == 1) return prizes.front();
  return prizes[random::uniform_below(prizes.size())];
}

void Hunt::drop_dead_carriers(ecs::World& world) {
  const ecs::Entities& entities = world.entities();
  const auto* healths = ecs::try_read<health::HealthComponent>(world);
  // A carrier that died but is still in the world gives up its prize now, so
  // that it cannot drop a second one later.
  if (world.has_storage<deathspawn::DeathSpawnComponent>()) {
    auto& rules = world.write<deathspawn::DeathSpawnComponent>();
    for (const ecs::Entity e : carriers_) {
      const auto* health = ecs::try_get(healths, e);
      if (health != nullptr && entities.is_alive(e) && !(health->health.value > 0.0f)) rules.remove(e);
    }
  }
  std::erase_if(carriers_, [&](ecs::Entity e) { return !alive_with_health(entities, healths, e); });
}

void Hunt::mark(ecs::World& world, const HuntCandidate& carrier, entities::EntityType prize) {
  world.write<deathspawn::DeathSpawnComponent>().insert(carrier.entity, prize_rule(prize));

  const float r = settings_.area_radius;
  const float u1 = static_cast<float>(random::uniform_draw());
  const float u2 = static_cast<float>(random::uniform_draw());
  Vec2 point{carrier.position.x + u1 * r - r / 2.0f, carrier.position.y + u2 * r - r / 2.0f};
  if (const auto* borders = world.try_fetch<tiled::WorldBorders>()) {
    point.x = std::clamp(point.x, borders->min_x, borders->max_x);
    point.y = std::clamp(point.y, borders->min_y, borders->max_y);
  }
  const std::string line = std::string(kind_.announcement) + hunt_point_text(point) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);

  spawner::queue_spawn_at(world, entities::EntityType::AreaMarker, {point, std::nullopt}, make_,
                          [target = carrier.entity](ecs::World& w, ecs::Entity marker) {
                            w.insert(marker, environment::AliveAnchor{target});
                          });
}

void Hunt::run(ecs::World& world) {
  if (const auto* mode = world.try_fetch<gamemode::GameModeResource>(); mode != nullptr && !hunts_in(mode->mode)) {
    return;
  }
  drop_dead_carriers(world);
  if (!carriers_.empty()) return;
  const auto* events = world.try_fetch<gameevents::EventManager>();
  if (events == nullptr || !gameevents::is_game_event_active(*events, kind_.event_name)) return;
  // Without a prize kind there is nothing to hide: no carrier is chosen (the
  // start-up warned about it).
  if (settings_.prizes.empty()) return;

  core::gameworld::timed_run(world, kind_.timer_name, [&] {
    countdown_ -= world.fetch<core::gameworld::Time>().delta;
    if (countdown_ > 0.0) return;
    collect_alive_entities_of_types(world, targets_, candidates_);
    if (candidates_.empty()) return;
    const HuntCandidate carrier = candidates_[random::uniform_below(candidates_.size())];
    const auto prize = choose_prize();
    if (!prize) return;
    mark(world, carrier, *prize);
    countdown_ = settings_.timeout;
    carriers_.push_back(carrier.entity);
  });
}

}  // namespace velmoran::modules::seasonalevents

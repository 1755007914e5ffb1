#include "modules/death/systems/death_events.h"
#include "modules/death/log_target.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/damage/relation.h"
#include "modules/death/inventory_loss.h"
#include "modules/inventory/item_kinds.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/progression/damage_sources.h"
#include "modules/script/components.h"
#include "utils/log.h"
#include "utils/random.h"

namespace velmoran::modules::death {
namespace {

using entities::EntityType;
using inventory::ItemType;
namespace item = inventory::item;


// A victim without an entity kind counts as this kind in quests; a kill
// without a weapon counts as made with this item.
constexpr std::uint16_t kUntypedVictim = 12;
constexpr ItemType kBareHandedWeapon = item::Log;

// A strong player who kills a weak one far from his own heartstones and
// private chests is slowed down.
constexpr std::int32_t kStrongKillerAbove = 14;
constexpr std::int32_t kWeakVictimUpTo = 7;
constexpr float kHomeReach = 50.0f;
constexpr double kSlowdownSeconds = 180.0;

constexpr std::size_t kReportedDamageSources = 3;

// Quest progress kinds written for a kill.
constexpr std::uint8_t kQuestKillKind = 0;
constexpr std::uint8_t kQuestKillTag = 1;
constexpr std::uint8_t kQuestKillWith = 2;
constexpr std::uint8_t kQuestDestroyWith = 3;
constexpr std::uint8_t kQuestKillTagWith = 4;
// A kill counts as made with one weapon when it did more than this share.
constexpr float kMainWeaponShare = 0.9f;

// The value as a 32-bit integer: truncated toward zero, held to the range,
// 0 for not a number.
std::int32_t saturating_i32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// Adds to a score without wrapping: the sum stops at 0 and at the largest score.
void add_score(score::ScoreComponent& score, std::int64_t amount) {
  const std::int64_t sum = std::clamp<std::int64_t>(static_cast<std::int64_t>(score.score.value) + amount, 0,
                                                    std::numeric_limits<std::uint32_t>::max());
  score.score.set(static_cast<std::uint32_t>(sum));
  score.best_score = std::max(score.best_score, score.score.value);
}

std::optional<EntityType> kind_of(const ecs::World& world, ecs::Entity entity) {
  const auto* type = world.get<entities::EntityTypeComponent>(entity);
  return type != nullptr ? std::optional(type->kind) : std::nullopt;
}

std::string kind_name(EntityType kind) { return std::string(entities::entity_type_name(kind)); }

// The shortest decimal text that reads back to the same float, never with an exponent.
std::string damage_text(float damage) {
  char buffer[64];
  const auto [end, error] = std::to_chars(std::begin(buffer), std::end(buffer), damage, std::chars_format::fixed);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

void write_analytics(ecs::World& world, ecs::Entity entity, std::string name,
                     std::unordered_map<std::string, std::string> properties = {}) {
  world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>().write(
      accounts::AnalyticsEvent{entity, std::move(name), std::move(properties)});
}

void record(ecs::World& world, std::uint64_t id, stats::StatisticKind kind, std::uint16_t sub_key = 0,
            std::uint32_t amount = 0) {
  stats::record_statistic(world.fetch_mut<stats::StatisticsData>(), id, stats::statistic_event(kind, sub_key, amount));
}

// In-game days between the start of the life and now, rounded half away from
// zero and held to 0 ... 2^32 - 1. The day/night step advances the in-game
// hour by `tick` per real second.
std::uint32_t days_survived(double life_started_at, double now, double hours_per_second) {
  const double days = std::round((now - life_started_at) * hours_per_second / 24.0);
  if (!(days > 0.0)) return 0;
  if (days >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(days);
}

// True when none of the killer's own heartstones and private chests lies
// within reach of him; a killer without a position or without owned
// entities gets no answer (nothing happens).
std::optional<bool> far_from_home(const ecs::World& world, ecs::Entity killer) {
  const auto* at = world.get<TransformComponent>(killer);
  const auto* owned = world.get<hierarchy::ParentComponent>(killer);
  if (at == nullptr || owned == nullptr) return std::nullopt;
  const Vec2 position = at->position.get();
  for (const ecs::Entity child : owned->children) {
    if (!world.is_alive(child)) continue;
    const auto kind = kind_of(world, child);
    if (kind != EntityType::Heartstone && kind != EntityType::PrivateChest) continue;
    const auto* home = world.get<TransformComponent>(child);
    if (home != nullptr && distance(position, home->position.get()) <= kHomeReach) return false;
  }
  return true;
}

}  // namespace

DeathEventSendSystem::DeathEventSendSystem(const Config& config) : settings_(read_death_settings(config)) {}

DeathEventSendSystem::DeathEventSendSystem(DeathSettings settings, const inventory::ItemsDatabase& database)
    : settings_(settings), database_(&database) {}

void DeathEventSendSystem::setup(ecs::World& world) {
  no_health_.setup(world);
}

void DeathEventSendSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    dead_.clear();
    ecs::join(world.entities(), no_health_.update(world), world.read<health::HealthComponent>(),
              world.read<id::IdComponent>(), ecs::without(world.read<DeadComponent>()))
        .each([&](ecs::Entity entity, std::uint32_t, const health::HealthComponent& health, const id::IdComponent&) {
          // Not a number is no health either.
          if (!(health.health.value > 0.0f)) dead_.push_back(entity);
        });
    if (dead_.empty()) return;
    for (const ecs::Entity entity : dead_) announce(world, entity);
    const auto now = std::chrono::steady_clock::now();
    auto& marks = world.write<DeadComponent>();
    for (const ecs::Entity entity : dead_) marks.insert(entity, DeadComponent{now});
  });
}

void DeathEventSendSystem::announce(ecs::World& world, ecs::Entity dead) {
  std::optional<Vec2> position;
  if (const auto* at = world.get<TransformComponent>(dead)) position = at->position.get();
  std::optional<ecs::Entity> killer;
  if (const auto* receiver = world.get<damage::DamageReceiverComponent>(dead)) killer = receiver->last_attacker;
  const bool recovers = world.has<environment::RecoverComponent>(dead);
  world.fetch_mut<ecs::EventChannel<DeathEvent>>().write(DeathEvent{position, dead, killer, recovers});
  script::queue_script_hook(world, dead, [&](core::scripts::ScriptContextCell& cell, std::uint64_t id) {
    return core::scripts::death_request(cell, killer, id);
  });

  if (killer) credit_killer(world, dead, *killer);

  const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
  auto& drops = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>();
  lose_inventory(world, dead, position, settings_.loss, database, drops);
  drop_chest_contents(world, dead, position, database, drops);

  if (const auto* id = world.get<id::IdComponent>(dead)) {
    protos::RPCObjectDeath notice;
    notice.id = id->id;
    world.fetch_mut<network::NetworkBroadcastQueue>().push(network::BroadcastToViewers{dead},
                                                          protos::make_message(std::move(notice)));
  }
}

void DeathEventSendSystem::credit_killer(ecs::World& world, ecs::Entity dead, ecs::Entity killer) {
  const auto* receiver = world.get<damage::DamageReceiverComponent>(dead);
  const ItemType weapon = receiver != nullptr ? receiver->last_item : inventory::kNoItem;
  const ItemType second = receiver != nullptr ? receiver->last_second_item : inventory::kNoItem;
  const bool unrelated = !damage::related(damage::EntityRelations(world).relation(killer, dead));
  const bool killer_alive = world.is_alive(killer);
  std::optional<EntityType> killer_kind;
  if (killer_alive) killer_kind = kind_of(world, killer);
  const auto dead_kind = kind_of(world, dead);
  const bool dead_is_player = dead_kind == EntityType::Player;
  const auto* dead_tags = world.get<tags::TagsComponent>(dead);
  auto& experience = world.fetch_mut<ecs::EventChannel<experience::ExperienceEvent>>();

  // Rewards go only to a killer unrelated to the dead.
  if (unrelated) {
    const bool ignores_exp = dead_tags != nullptr && std::find(dead_tags->tags.begin(), dead_tags->tags.end(),
                                                               tags::Tag::IgnoreExp) != dead_tags->tags.end();
    if (!ignores_exp) {
      const auto* drops = world.get<dropset::DropSetComponent>(dead);
      const auto* level = world.get<experience::ExperienceComponent>(dead);
      const float base = static_cast<float>(drops != nullptr ? drops->experience : 0);
      const float l = static_cast<float>(level != nullptr ? level->level.value : 1);
      experience.write(experience::ExperienceEvent{experience::ExperienceKind::Kill,
                                                   saturating_i32(base * ((l - 1.0f) * 0.8f + 1.0f)), killer, dead});
    }
    if (const auto* reward = world.get<score::ScoreReward>(dead)) {
      auto* score = killer_alive ? world.get_mut<score::ScoreComponent>(killer) : nullptr;
      if (score != nullptr) add_score(*score, reward->score);
    }
    if (const auto* reward = world.get<experience::ExpirienceReward>(dead)) {
      experience.write(experience::ExperienceEvent{experience::ExperienceKind::Direct, reward->exp, killer, dead});
    }
    const auto* killer_level = killer_alive ? world.get<experience::ExperienceComponent>(killer) : nullptr;
    const auto* dead_level = world.get<experience::ExperienceComponent>(dead);
    if (dead_is_player && killer_kind == EntityType::Player && killer_level != nullptr &&
        killer_level->level.value > kStrongKillerAbove &&
        (dead_level == nullptr || dead_level->level.value <= kWeakVictimUpTo) &&
        far_from_home(world, killer).value_or(false)) {
      if (auto* buffs = world.get_mut<buff::BuffComponent>(killer)) {
        buff::add_buff(*buffs, buff::BuffKind::Slowdown, kSlowdownSeconds);
      }
    }
    if (dead_is_player && killer_alive) {
      if (auto* counter = world.get_mut<progression::KillCounterComponent>(killer)) ++counter->kills;
    }
  }

  if (killer_kind == EntityType::Player) {
    const auto victim = dead_kind ? static_cast<std::uint16_t>(*dead_kind) : kUntypedVictim;
    const auto used = static_cast<std::uint16_t>(weapon == inventory::kNoItem ? kBareHandedWeapon : weapon);
    auto& quests = world.fetch_mut<ecs::EventChannel<progression::QuestEvent>>();
    auto quest = [&](std::uint8_t kind, std::uint8_t tag, std::uint16_t a, std::uint16_t b) {
      quests.write(progression::QuestEvent{killer, 1, kind, tag, a, b});
    };
    quest(kQuestKillKind, 0, victim, 0);
    quest(kQuestKillWith, 0, used, victim);
    if (dead_tags != nullptr) {
      for (const tags::Tag tag : dead_tags->tags) {
        quest(kQuestKillTag, static_cast<std::uint8_t>(tag), used, victim);
        quest(kQuestKillTagWith, static_cast<std::uint8_t>(tag), used, victim);
      }
    }
    if (receiver != nullptr && !receiver->damage_history.empty()) {
      const ItemType main = receiver->damage_history.back().item;
      float with_main = 0.0f;
      float total = 0.0f;
      for (const auto& entry : receiver->damage_history) {
        total += entry.amount;
        if (entry.item == main) with_main += entry.amount;
      }
      if (with_main / total > kMainWeaponShare) quest(kQuestDestroyWith, 0, static_cast<std::uint16_t>(main), victim);
    }
  }

  // The killer's statistics.
  const auto* killer_id = killer_alive ? world.get<id::IdComponent>(killer) : nullptr;
  if (killer_id != nullptr && world.has<progression::StatisticsCollectorComponent>(killer) && dead_kind) {
    if (dead_is_player) {
      write_analytics(world, killer, "player_kill_player", {{"entity_type", kind_name(*dead_kind)}});
    } else if (settings_.every_n_kill_send >= 1 &&
               random::uniform_below(static_cast<std::uint64_t>(settings_.every_n_kill_send)) == 0) {
      write_analytics(world, killer, "player_kill", {{"entity_type", kind_name(*dead_kind)}});
    }
    record(world, killer_id->id, stats::StatisticKind::Kill, static_cast<std::uint16_t>(*dead_kind));
  }

  // The dead player's statistics.
  const auto* dead_id = world.get<id::IdComponent>(dead);
  const auto* collector = world.get<progression::StatisticsCollectorComponent>(dead);
  if (dead_id != nullptr && collector != nullptr) {
    const auto* killer_parent = killer_alive ? world.get<hierarchy::ChildComponent>(killer) : nullptr;
    const bool suicide = killer == dead || (killer_parent != nullptr && killer_parent->parent == dead);
    if (suicide) {
      record(world, dead_id->id, stats::StatisticKind::Suicide);
      write_analytics(world, dead, "player_suicide");
    } else {
      if (killer_kind) {
        std::unordered_map<std::string, std::string> properties{{"killed_by", kind_name(*killer_kind)}};
        if (weapon != inventory::kNoItem) properties["killed_with"] = inventory::item_type_name_string(weapon);
        if (second != inventory::kNoItem) properties["projectile"] = inventory::item_type_name_string(second);
        write_analytics(world, dead, "player_death", std::move(properties));
        record(world, dead_id->id, stats::StatisticKind::Death, static_cast<std::uint16_t>(*killer_kind));
      }
      for (const auto& source : progression::top_damage_sources(*collector, kReportedDamageSources)) {
        std::unordered_map<std::string, std::string> properties{{"damage", damage_text(source.damage)}};
        if (source.item != inventory::kNoItem) properties["item"] = inventory::item_type_name_string(source.item);
        if (source.second_item != inventory::kNoItem) {
          properties["projectile"] = inventory::item_type_name_string(source.second_item);
        }
        write_analytics(world, dead, "player_death_damage", std::move(properties));
      }
    }
    if (const auto* network = world.get<network::NetworkComponent>(dead)) {
      const double now = world.fetch<core::gameworld::Time>().total;
      const double rate = world.fetch<environment::DayTime>().tick;
      record(world, dead_id->id, stats::StatisticKind::DaysSurvived, 0,
             days_survived(network->survival_start, now, rate));
    }
  }

  // Half the dead player's score goes to a killer playing from another address.
  const auto* dead_score = world.get<score::ScoreComponent>(dead);
  const std::uint32_t taken = dead_score != nullptr ? dead_score->score.value : 0;
  auto* killer_score = killer_alive ? world.get_mut<score::ScoreComponent>(killer) : nullptr;
  const auto* killer_network = killer_alive ? world.get<network::NetworkComponent>(killer) : nullptr;
  const auto* dead_network = world.get<network::NetworkComponent>(dead);
  if (killer_score != nullptr && killer_network != nullptr && dead_network != nullptr && killer_network->connection &&
      dead_network->connection && killer_network->connection->address != dead_network->connection->address) {
    add_score(*killer_score, taken / 2);
  }
}

}  // namespace velmoran::modules::death

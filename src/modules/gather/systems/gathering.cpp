#include "modules/gather/systems/gathering.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "core/argconfig/settings_reader.h"
#include "core/gameworld/system_registry.h"
#include "modules/stats/recording.h"
#include "utils/log.h"

namespace velmoran::modules::gather {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::gather";

// The quest kind of gathered items.
constexpr std::uint8_t kQuestGather = 7;

float multiplier_setting(const Config& config, std::string_view key) {
  const float value = settings::tuning_f32(config, key);
  if (std::isfinite(value)) return value;
  VLOG_WARN(kLogTarget, "Setting {} is not finite: it counts as 0", key);
  return 0.0f;
}

std::uint32_t clamp_u32(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// The largest gathering multiplier of `held`'s melee action among the tags in
// `mask`; none when the item has no such table or no tag matches.
std::optional<float> tag_multiplier(const inventory::ItemInfo& held, tags::TagMask mask) {
  const auto* melee = held.item_action.get<inventory::MeleeWeaponAction>();
  if (melee == nullptr) return std::nullopt;
  std::optional<float> best;
  for (const auto& [tag, factor] : melee->gathering) {
    if ((mask & tags::tag_bit(tag)) == 0) continue;
    if (!best || factor > *best) best = factor;
  }
  return best;
}

}  // namespace

GatheringSettings read_gathering_settings(const Config& config) {
  return {multiplier_setting(config, "buffs.gather.bonus_multiplier"),
          multiplier_setting(config, "hats.halloweenhat.gathering_multiplier")};
}

float health_share(float before, float after, float max_health) {
  if (!(max_health > 0.0f)) return 0.0f;
  const float share = std::min((before - std::max(after, 0.0f)) / max_health, 1.0f);
  return std::isfinite(share) ? share : 0.0f;
}

GatherYield gather_yield(float factor, float share, float remainder, std::uint64_t stack_limit) {
  const float exact = factor * share + remainder;
  if (std::isnan(exact)) return {0, std::isfinite(remainder) ? remainder : 0.0f};
  const float rounded = std::round(exact);
  std::uint64_t count = 0;
  // 2^64 is exactly a float; every float from it upwards saturates.
  if (rounded >= 18446744073709551616.0f) {
    count = std::numeric_limits<std::uint64_t>::max();
  } else if (rounded > 0.0f) {
    count = static_cast<std::uint64_t>(rounded);
  }
  count = std::min(count, stack_limit);
  const float left = exact - static_cast<float>(count);
  return {count, std::clamp(left, -1.0f, 1.0f)};
}

void GatheringSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* losses = world.try_fetch<damage::HealthLossEvents>();
    if (losses == nullptr || losses->events.empty()) return;
    const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
    for (const damage::HealthLossEvent& loss : losses->events) gather(world, database, loss);
  });
}

void GatheringSystem::gather(ecs::World& world, const inventory::ItemsDatabase& database,
                             const damage::HealthLossEvent& loss) {
  // A held item's hit only: projectiles and thrown items carry a second
  // kind, the bare hand none at all.
  if (loss.item == inventory::kNoItem || loss.second_item != inventory::kNoItem) return;
  const ecs::Entity victim = loss.to;
  if (!world.is_alive(victim) || world.get<death::DeadComponent>(victim) != nullptr) return;
  auto* resource = world.get_mut<environment::GatheringComponent>(victim);
  if (resource == nullptr) return;

  const inventory::ItemType kind = resource->item_type;
  std::optional<inventory::ItemInfo> record = inventory::find_item_record_in(database, kind);
  if (!record) {
    if (std::find(warned_kinds_.begin(), warned_kinds_.end(), kind) == warned_kinds_.end()) {
      warned_kinds_.push_back(kind);
      VLOG_WARN(kLogTarget, "Item kind {} has no item record: resources of it yield nothing",
                static_cast<int>(kind));
    }
    return;
  }

  float factor = static_cast<float>(resource->base_total);
  if (const auto* table = world.try_fetch<tags::Tags>()) {
    const tags::TagMask mask = table->mask_of(victim.index);
    const inventory::ItemInfo* held = mask != 0 ? inventory::find_item_info(database, loss.item) : nullptr;
    if (held != nullptr) {
      if (const auto best = tag_multiplier(*held, mask)) factor *= *best;
    }
  }
  const ecs::Entity attacker = loss.from;
  const bool attacker_alive = world.is_alive(attacker);
  const auto* buffs = attacker_alive ? world.get<buff::BuffComponent>(attacker) : nullptr;
  if (buffs != nullptr && buff::has_buff(*buffs, buff::BuffKind::Gather)) factor *= settings_.buff_multiplier;
  const auto* inventory = attacker_alive ? world.get<inventory::InventoryComponent>(attacker) : nullptr;
  if (inventory != nullptr) {
    const auto& hat = inventory->hat_slot.value.stack;
    if (hat && hat->kind() == inventory::item::HalloweenHat) factor *= settings_.hat_multiplier;
  }

  const float share = health_share(loss.health_before, loss.health_after, loss.max_health);
  const GatherYield yield = gather_yield(factor, share, resource->remainder, record->stack);
  resource->remainder = yield.remainder;
  if (inventory == nullptr) return;  // nobody to hold the items: the stack is discarded

  inventory::ItemStack stack = inventory::make_item_stack(std::move(*record), yield.count);
  if (const auto* user = world.get<authentication::AuthenticationComponent>(attacker)) stack.source = user->user_id;
  const std::uint32_t count = clamp_u32(yield.count);
  if (world.get<progression::StatisticsCollectorComponent>(attacker) != nullptr) {
    stats::record_statistic_for(world, attacker,
                                stats::statistic_event(stats::StatisticKind::Gather, static_cast<std::uint16_t>(kind), count));
  }
  world.fetch_mut<ecs::EventChannel<accounts::EmissionEvent>>().write(accounts::EmissionEvent{kind, count});
  world.fetch_mut<ecs::EventChannel<progression::QuestEvent>>().write(progression::QuestEvent{
      .entity = attacker, .count = count, .kind = kQuestGather, .tag = 0, .a = static_cast<std::uint16_t>(kind)});
  world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>().write(
      inventory::InventoryAddEvent{std::move(stack), "gather", attacker, false});
}

}  // namespace velmoran::modules::gather

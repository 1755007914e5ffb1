/*
 * Spends each death's allowance on drop sets and turns the chosen stacks into drop events. The
 * steps for one death build on each other: the allowance is added up, sets are chosen with it,
 * each stack gets its own id, the drop rates remove some, coins are multiplied and a crate may be
 * appended. So a crate is neither rate-limited nor multiplied, while the emissions count the
 * stacks as multiplied but not yet normalized. The deaths come through a channel reader that is
 * registered once and kept between runs.
 */
#include "modules/dropset/systems/dropset.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "core/gameworld/system_registry.h"
#include "modules/drop/drop_rules.h"
#include "modules/dropset/choosing.h"
#include "utils/random.h"
#include "utils/uuid.h"

namespace velmoran::modules::dropset {
namespace {

using entities::EntityType;
using inventory::ItemStack;
using inventory::ItemType;
namespace item = inventory::item;

// Killer bonuses: each source adds this much allowance.
constexpr std::int64_t kSpiderHatBonus = 2;
constexpr std::int64_t kDropBuffBonus = 2;
// Character skins whose wearers get double seasonal coins.
constexpr std::int32_t kPolarSkin = 28;
constexpr std::int32_t kHalloweenSkins[] = {23, 11};

bool is_kind(const ecs::World& world, ecs::Entity entity, EntityType kind) {
  const auto* type = world.get<entities::EntityTypeComponent>(entity);
  return type != nullptr && type->kind == kind;
}

// A null component means no tags. A dead entity without one can therefore take bonuses but can't
// roll a crate.
bool has_tag(const tags::TagsComponent* carried, tags::Tag tag) {
  return carried != nullptr && std::find(carried->tags.begin(), carried->tags.end(), tag) != carried->tags.end();
}

bool wears_hat(const ecs::World& world, ecs::Entity entity, ItemType hat) {
  const auto* inventory = world.get<inventory::InventoryComponent>(entity);
  if (inventory == nullptr) return false;
  const auto& stack = inventory->hat_slot.value.stack;
  return stack && stack->kind() == hat;
}

// Compares by division, as the product itself could wrap: with factor 2, a count of 2^63 exceeds
// max / 2 and gives the maximum. `factor` must not be 0; the callers here pass 2 and 3.
std::uint64_t saturating_times(std::uint64_t count, std::uint64_t factor) {
  return count > std::numeric_limits<std::uint64_t>::max() / factor ? std::numeric_limits<std::uint64_t>::max()
                                                                     : count * factor;
}

// Scales every stack of the kind, not just the first, so the total grows by `factor` however the
// sets split it.
void multiply_counts(std::vector<ItemStack>& stacks, ItemType kind, std::uint64_t factor) {
  for (ItemStack& stack : stacks) {
    if (stack.kind() == kind) stack.count = saturating_times(stack.count, factor);
  }
}

}  // namespace

// A second call keeps the reader already registered.
void DropSetSystem::setup(ecs::World& world) {
  if (!deaths_) deaths_ = world.fetch_mut<ecs::EventChannel<death::DeathEvent>>().register_reader();
}

void DropSetSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (!deaths_) setup(world);
    const auto deaths = world.fetch<ecs::EventChannel<death::DeathEvent>>().read(*deaths_);
    for (const death::DeathEvent& death : deaths) drop_for(world, death);
  });
}

void DropSetSystem::drop_for(ecs::World& world, const death::DeathEvent& death) {
  // Without a place to fall nothing is chosen, rated or emitted either.
  if (!death.position) return;
  const ecs::Entity dead = death.entity;
  const bool dead_alive = world.is_alive(dead);

  // Stays 0 for an entity without experience. The base allowance and the choice of sets both use
  // it.
  std::int32_t level = 0;
  if (const auto* experience = world.get<experience::ExperienceComponent>(dead); dead_alive && experience != nullptr) {
    level = experience->level.value;
  }

  // Drops of an entity attached to a player (its building, its pet) take no
  // bonuses, no event increase and no crate.
  bool owned = false;
  if (const auto* child = world.get<hierarchy::ChildComponent>(dead)) {
    // A child whose player is no longer alive counts as not owned, so it takes bonuses and can
    // roll a crate again.
    owned = world.is_alive(child->parent) && is_kind(world, child->parent, EntityType::Player);
  }

  const auto* dead_tags = world.get<tags::TagsComponent>(dead);
  // A killer that has died since counts as none: no bonus and no coin multiplier.
  const std::optional<ecs::Entity> killer =
      death.killer && world.is_alive(*death.killer) ? death.killer : std::optional<ecs::Entity>();
  std::int64_t bonus = 0;
  if (!owned && killer && !has_tag(dead_tags, tags::Tag::IgnoreDropIncrease)) {
    // The two sources add up: hat and buff together give 4.
    if (wears_hat(world, *killer, item::SpiderHat)) bonus += kSpiderHatBonus;
    const auto* buffs = world.get<buff::BuffComponent>(*killer);
    if (buffs != nullptr && buff::has_buff(*buffs, buff::BuffKind::Drop)) bonus += kDropBuffBonus;
  }

  const auto* drops = world.get<DropSetComponent>(dead);
  // This also rules out a crate: an entity without the component leaves before the roll.
  if (!dead_alive || drops == nullptr) return;
  // Clears only the killer's part; the event increase below still applies.
  if (drops->prevent_bonus_allowance) bonus = 0;

  const auto& events = world.fetch<gameevents::EventManager>();
  const auto& day = world.fetch<environment::DayTime>();
  const std::int32_t base = base_allowance(drops->allowance, level);
  std::int64_t allowance = bonus;
  // The increase is worked out from the base alone, so the killer's bonus doesn't enlarge it. With
  // a base of 10, an increase of 5 and a bonus of 4 the allowance is 19.
  if (!owned) allowance += event_allowance_increase(events, base);
  allowance += base;

  std::vector<ItemStack> result = choose_drop_sets(
      drops->sets, allowance, level, [&](const DropSetType& type) { return drop_set_schedule_matches(type, day, events); });
  // The entities of a kind share their sets, stacks and identities included:
  // every stack that drops is an item of its own.
  for (ItemStack& stack : result) stack.uuid = new_uuid_text();

  const double now = world.fetch<core::gameworld::Time>().total;
  const auto& rates = world.fetch<drop::DropRateManager>();
  // The test is given a stack's kind and not its count; a refused stack goes whole.
  std::erase_if(result, [&](const ItemStack& stack) { return !drop::drop_rate_allows(rates, stack.kind(), now); });

  // Neither `owned` nor the IgnoreDropIncrease tag is tested here: they hold back allowance, not
  // these multipliers. 4 coins become 12 under the money hat.
  if (killer) {
    if (const auto* look = world.get<accounts::AppearanceComponent>(*killer)) {
      const std::int32_t skin = look->skin_idx.value;
      if (skin == kPolarSkin) multiply_counts(result, item::PolarCoin, 2);
      if (std::find(std::begin(kHalloweenSkins), std::end(kHalloweenSkins), skin) != std::end(kHalloweenSkins)) {
        multiply_counts(result, item::HalloweenCoin, 2);
      }
    }
    if (wears_hat(world, *killer, item::MoneyHat)) multiply_counts(result, item::Coin, 3);
  }

  const bool dead_is_player = is_kind(world, dead, EntityType::Player);
  // No killer is asked for: an enemy that died by other means can roll a crate too.
  const bool rolls_crate = !world.has<actions::ActionSpawnMarker>(dead) && !owned && !dead_is_player &&
                           has_tag(dead_tags, tags::Tag::Enemies);
  if (rolls_crate) {
    const bool crate_hunt = std::any_of(events.active.begin(), events.active.end(), [](const auto& entry) {
      return entry.second.kind.type == gamemode::GameEventKind::Type::CrateHunt;
    });
    const bool christmas = gameevents::is_game_event_active(events, "christmas");
    if (const auto crate = roll_crate(crate_hunt, christmas)) {
      const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
      // A configuration without the record crates borrow gives no crate
      // rather than stopping the server.
      if (auto record = inventory::find_item_record_in(database, *crate)) {
        result.push_back(inventory::make_item_stack(std::move(*record), 1));
      }
    }
  }

  // The drops of a dead player are left out of the emissions. This loop must stay ahead of the
  // next one, which moves `result` away.
  if (!dead_is_player) {
    auto& emissions = world.fetch_mut<ecs::EventChannel<accounts::EmissionEvent>>();
    for (const ItemStack& stack : result) {
      emissions.write(accounts::EmissionEvent{stack.kind(), static_cast<std::uint32_t>(stack.count)});
    }
  }

  auto& drops_out = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>();
  const drop::Vec2f at{death.position->x, death.position->y};
  for (ItemStack& stack : inventory::normalize_stacks_for_drop(std::move(result))) {
    // Taking off one half lets a stack go either way on each axis: a draw of 0.75 gives 0.25, one
    // of 0.25 gives -0.25.
    const float dx = static_cast<float>(random::uniform_draw() - 0.5);
    const float dy = static_cast<float>(random::uniform_draw() - 0.5);
    drops_out.write(drop::DropEvent{std::move(stack), dead, at, {dx, dy}});
  }
}

}  // namespace velmoran::modules::dropset

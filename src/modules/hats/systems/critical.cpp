/*
 * Decides by one random draw per hit whether it is critical, after the attacker's weapon, health
 * and hat have adjusted the hit's own chance. A success changes the damage in place and queues a
 * notice that names both sides by id. The hat bonuses come from a table built in the constructor,
 * so a run reads no config.
 */
#include "modules/hats/systems/critical.h"

#include "modules/damage/filter_chain.h"
#include "modules/hats/settings.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"
#include "utils/random.h"

namespace velmoran::modules::hats {
namespace {

// Below this share of its health a happy-club wielder rolls at kClubFactor
// times the chance.
constexpr float kClubHealthShare = 0.2f;
// A wielder at 15 of 100 health has a share of 0.15, so a chance of 0.1 becomes 0.5; at exactly
// 0.2 it stays 0.1.
constexpr float kClubFactor = 5.0f;

}  // namespace

DamageCriticalFilterSystem::DamageCriticalFilterSystem(const Config& config)
    : DamageCriticalFilterSystem(critical_hat_rules(config)) {}

void DamageCriticalFilterSystem::run(ecs::World& world) {
  const auto& inventories = world.read<inventory::InventoryComponent>();
  const auto& healths = world.read<health::HealthComponent>();
  const auto& ids = world.read<id::IdComponent>();
  auto& broadcasts = world.fetch_mut<network::NetworkBroadcastQueue>();
  damage::run_damage_filter<damage::filter_rules("critical")>(
      world, timer_name, pending_, [&](damage::DamageEvent& hit, std::vector<damage::DamageEvent>&) {
        const inventory::InventoryComponent* inventory = inventories.get(hit.from);
        const health::HealthComponent* health = healths.get(hit.from);
        // An attacker lacking either component gets neither the club factor nor the hat bonus; the
        // hit keeps the chance it came with.
        if (inventory != nullptr && health != nullptr) {
          if (inventory->active_item_type.value == inventory::item::HappyClub) {
            // No share of a maximum of 0 or less: no club factor.
            const auto share = health::health_ratio(*health);
            if (share && *share < kClubHealthShare) hit.critical_chance *= kClubFactor;
          }
          // Added after the club factor, so the bonus is not multiplied: 0.1 x 5 + 0.05 gives
          // 0.55, not 0.75.
          if (const auto hat = worn_hat(*inventory)) hit.critical_chance += rules_[*hat].critical_bonus;
        }
        // Written as a negated comparison so that a NaN chance also stops here, before a draw is
        // made.
        if (!(hit.critical_chance > 0.0f)) return;
        if (!(random::uniform_draw() < hit.critical_chance)) return;
        hit.damage *= 2.0f;
        const id::IdComponent* from_id = ids.get(hit.from);
        const id::IdComponent* to_id = ids.get(hit.to);
        // The damage is already doubled here; a side without an id costs only the notice.
        if (from_id == nullptr || to_id == nullptr) return;
        protos::RPCCriticalDamage notice;
        notice.from = from_id->id;
        notice.to = to_id->id;
        broadcasts.push(network::BroadcastToViewers{hit.to}, protos::make_message(std::move(notice)));
      });
}

}  // namespace velmoran::modules::hats

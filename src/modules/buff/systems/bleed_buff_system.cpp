/*
 * Takes a share of maximum health from bleeding entities whenever one countdown runs out. A run
 * lowers the countdown by the tick's delta and returns early while it is above zero; otherwise it
 * walks the entities that have health, buffs and a damage receiver, lowers the health, records the
 * hit on the receiver and queues a damage notice for viewers.
 */
#include "modules/buff/systems/bleed_buff_system.h"

#include "core/argconfig/settings_reader.h"
#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::buff {

// period_ copies countdown_, which works because countdown_ is declared first in the class and so
// is initialised first.
BleedBuffSystem::BleedBuffSystem(const Config& config)
    : countdown_(settings::tuning_f64(config, "buffs.bleed.damage_timeout")),
      period_(countdown_),
      damage_percent_(settings::tuning_f32(config, "buffs.bleed.damage_percent")) {}

void BleedBuffSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const core::gameworld::Time& time = world.fetch<core::gameworld::Time>();
    countdown_ -= time.delta;
    if (countdown_ > 0.0) return;
    // Restarts from the full period and drops the overshoot: with a period of 1 and ticks of 0.4,
    // bleeding comes after 1.2 seconds, then after 2.4.
    countdown_ = period_;

    const auto& buffs = world.read<BuffComponent>();
    const auto& gods = world.read<damage::GodMarkerComponent>();
    const auto& table = world.fetch<id::EntityTable>();
    auto& broadcasts = world.fetch_mut<network::NetworkBroadcastQueue>();
    ecs::join(world.entities(), world.write<health::HealthComponent>(), buffs,
              world.write<damage::DamageReceiverComponent>())
        .each([&](ecs::Entity e, health::HealthComponent& health, const BuffComponent& buff,
                  damage::DamageReceiverComponent& receiver) {
          if (!has_buff(buff, BuffKind::Bleed) || gods.contains(e)) return;
          // No lower bound: what reaches 0 dies through the death chain.
          float after = health.health.value - damage_percent_ * health.max_health.value;
          // Needed for a negative share, which raises health: -0.1 of 200 at 190 gives 210, cut to
          // 200.
          if (after > health.max_health.value) after = health.max_health.value;
          health.health.set(after);
          receiver.last_attacker = e;
          receiver.last_hit_time = time.total;
          receiver.last_item = inventory::kNoItem;
          receiver.last_second_item = inventory::kNoItem;
          if (const auto id = table.id_of(e)) {
            protos::RPCDamageReceive notice;
            notice.from = *id;
            notice.to = *id;
            broadcasts.push(network::BroadcastToViewers{e}, protos::make_message(std::move(notice)));
          }
        });
  });
}

}  // namespace velmoran::modules::buff

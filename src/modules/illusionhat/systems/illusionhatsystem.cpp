#include "modules/illusionhat/systems/illusionhatsystem.h"

#include <algorithm>
#include <optional>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::illusionhat {
namespace {

// Below this share of its maximum health a wearer triggers the hat.
constexpr float kTriggerHealthShare = 0.2f;
// A maximum stamina below this is no stamina to fill or spend.
constexpr float kMinMaxStamina = 0.01f;

bool wears_illusion_hat(const inventory::InventoryComponent& inventory) {
  const auto& hat = inventory.hat_slot.value.stack;
  return hat && hat->kind() == inventory::item::IllusionHat;
}

// Acting out of invisibility spends all stamina; below 0 it is held at 0
// and the low-stamina mode starts.
void spend_all_stamina(stamina::StaminaComponent& stamina, double now) {
  const float max_stamina = stamina.max_stamina.value;
  if (!(max_stamina >= kMinMaxStamina)) return;
  float left = stamina.stamina.value - max_stamina;
  if (left < 0.0f) {
    left = 0.0f;
    stamina.low_mode = true;
  }
  stamina.stamina.set(left);
  stamina.last_spend_time = now;
}

}  // namespace

void IllusionHatSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // The timers and the dropped hits need a running effect, a trigger a
    // wearer with a visibility: with neither there is nothing to do.
    if (world.read<IllusionHatComponent>().size() == 0 && world.read<visibility::VisibilityComponent>().size() == 0) {
      return;
    }
    run_timers(world);
    trigger(world);

    // Hits on invulnerable wearers are dropped, including those of the tick
    // the hat triggered in; the others keep their order.
    const auto& effects = world.read<IllusionHatComponent>();
    std::erase_if(world.fetch_mut<damage::DamageEvents>().events, [&](const damage::DamageEvent& hit) {
      const IllusionHatComponent* effect = effects.get(hit.to);
      return effect != nullptr && effect->state == IllusionHatState::Invulnerable;
    });
  });
}

void IllusionHatSystem::run_timers(ecs::World& world) {
  const auto& time = world.fetch<core::gameworld::Time>();
  const double dt = time.delta;
  const double now = time.total;
  ecs::join(world.entities(), world.write<IllusionHatComponent>(), world.read<inventory::InventoryComponent>(),
            world.write<stamina::StaminaComponent>(), world.read<character::InputComponent>(),
            world.read<building::BuilderComponent>())
      .each([&](ecs::Entity wearer, IllusionHatComponent& effect, const inventory::InventoryComponent& inventory,
                stamina::StaminaComponent& stamina, const character::InputComponent& input,
                const building::BuilderComponent& builder) {
        if (!wears_illusion_hat(inventory)) {
          // The cooldown waits for the hat to be worn again; any other phase
          // ends in a full cooldown.
          if (effect.state != IllusionHatState::Cooldown) {
            effect.state = IllusionHatState::Cooldown;
            effect.timer = settings_.cooldown_time;
          }
          return;
        }
        switch (effect.state) {
          case IllusionHatState::Invulnerable:
            effect.timer -= dt;
            if (effect.timer < 0.0) {
              effect.state = IllusionHatState::Invisible;
              effect.timer = settings_.invisibility_time;
            }
            break;
          case IllusionHatState::Invisible:
            effect.timer -= dt;
            if (input.primary_action || builder.is_building()) effect.timer = -1.0;
            if (effect.timer < 0.0) {
              spend_all_stamina(stamina, now);
              effect.state = IllusionHatState::Cooldown;
              effect.timer = settings_.cooldown_time;
            }
            break;
          case IllusionHatState::Cooldown:
            effect.timer -= dt;
            if (effect.timer < 0.0) {
              // The wearer is ready again once the record is gone, at the
              // next world maintenance.
              world.lazy().remove<IllusionHatComponent>(wearer);
              effect.state = IllusionHatState::Finished;
              effect.timer = 0.0;
            }
            break;
          case IllusionHatState::Finished: break;
        }
      });
}

void IllusionHatSystem::trigger(ecs::World& world) {
  triggered_.clear();
  auto& broadcasts = world.fetch_mut<network::NetworkBroadcastQueue>();
  auto& effects = world.write<IllusionHatComponent>();
  ecs::join(world.entities(), world.read<health::HealthComponent>(), world.read<inventory::InventoryComponent>(),
            world.write<visibility::VisibilityComponent>(), world.read<id::IdComponent>(), ecs::without(effects))
      .each([&](ecs::Entity wearer, const health::HealthComponent& health,
                const inventory::InventoryComponent& inventory, visibility::VisibilityComponent& visibility,
                const id::IdComponent& id) {
        if (!wears_illusion_hat(inventory)) return;
        // No share of a maximum of 0 or less: the hat does not trigger.
        const std::optional<float> share = health::health_ratio(health);
        if (!share || !(*share < kTriggerHealthShare)) return;
        visibility.visibility.set(0.0f);
        protos::RPCObjectSimulateDeath notice;
        notice.id = id.id;
        broadcasts.push(network::BroadcastToViewers{wearer}, protos::make_message(std::move(notice)));
        triggered_.push_back(wearer);
      });

  auto& staminas = world.write<stamina::StaminaComponent>();
  for (const ecs::Entity wearer : triggered_) {
    release_from_traps(world, wearer);
    if (stamina::StaminaComponent* stamina = staminas.get_mut(wearer);
        stamina != nullptr && stamina->max_stamina.value >= kMinMaxStamina) {
      stamina->stamina.set(stamina->max_stamina.value);
      stamina->low_mode = false;
    }
    // Inserted now, so that this tick's hits on the wearer are dropped already.
    if (world.is_alive(wearer)) {
      effects.insert(wearer, IllusionHatComponent{IllusionHatState::Invulnerable, settings_.invulnerability_time});
    }
  }
}

void IllusionHatSystem::release_from_traps(ecs::World& world, ecs::Entity wearer) {
  released_traps_.clear();
  ecs::join(world.entities(), world.write<traps::TrapComponent>())
      .each([&](ecs::Entity trap, traps::TrapComponent& component) {
        if (!component.held || component.held->entity != wearer) return;
        component.held.reset();
        component.trapped_id.set(std::nullopt);
        released_traps_.push_back(trap);
      });
  for (const ecs::Entity trap : released_traps_) world.delete_entity(trap);
}

}  // namespace velmoran::modules::illusionhat

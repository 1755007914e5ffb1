#include "modules/character/systems/character_normal_aoe_heal.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/damage/relation.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::character {
namespace {

using inventory::ItemActionKind;

NormalState healing(const inventory::ItemInfo& item, std::uint8_t phase, double timer) {
  NormalState state = timed_state(NormalAction::AOEHeal, timer);
  state.phase = phase;
  state.item = item;
  return state;
}

bool strictly_inside(const tiled::WorldBorders* borders, Vec2 p) {
  if (borders == nullptr) return true;
  return borders->min_x < p.x && p.x < borders->max_x && borders->min_y < p.y && p.y < borders->max_y;
}

}  // namespace

void CharacterNormalAOEHealSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const auto& time = world.fetch<core::gameworld::Time>();
    const auto* hash = world.try_fetch<spatial::SpatialHash>();
    const auto* borders = world.try_fetch<tiled::WorldBorders>();
    const auto* tags = world.try_fetch<tags::Tags>();
    const auto& ids = world.read<id::IdComponent>();
    const auto& transforms = world.read<TransformComponent>();
    auto* healths = world.has_storage<health::HealthComponent>() ? &world.write<health::HealthComponent>() : nullptr;
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    random::Generator& random = random_ != nullptr ? *random_ : random::thread_generator();
    std::optional<damage::EntityRelations> relations;

    const auto broadcast = [&](ecs::Entity about, auto message) {
      if (broadcasts != nullptr) {
        broadcasts->push(network::BroadcastToViewers{about}, protos::make_message(std::move(message)));
      }
    };

    ecs::join(world.entities(), transforms, world.write<CharacterComponent>(),
              world.write<inventory::InventoryComponent>(), world.read<InputComponent>(), world.read<SpeedComponent>(),
              world.write<physics::VelocityComponent>(), world.write<network::NetworkComponent>(), ids,
              world.read<experience::ExperienceComponent>(), world.write<stamina::StaminaComponent>(),
              world.read<buff::BuffComponent>(), world.read<progression::SkillTreeComponent>())
        .each([&](ecs::Entity entity, const TransformComponent& transform, CharacterComponent& character,
                  inventory::InventoryComponent& inventory, const InputComponent& input, const SpeedComponent& speed,
                  physics::VelocityComponent& velocity, network::NetworkComponent& client, const id::IdComponent& id,
                  const experience::ExperienceComponent& experience, stamina::StaminaComponent& stamina,
                  const buff::BuffComponent& buffs, const progression::SkillTreeComponent& skills) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::AOEHeal) return;

          const ActingItem acting = acting_item(inventory, hand_.record(name));
          const auto* heal = acting.info->item_action.kind == ItemActionKind::aoehealweapon
                                 ? acting.info->item_action.get<inventory::AoeHealWeaponAction>()
                                 : nullptr;

          const float hand = hand_walk_factor(heal != nullptr && is_one_handed(heal->hand_type), &inventory,
                                              rocket_hat_);
          velocity.linear = walk_velocity(input, speed, &inventory, &stamina, 1.0f, hand);

          if (state->phase == phase::kPre) {
            if (state->timer < 0.0) {
              character.state = healing(*acting.info, phase::kFire, 0.0);
            } else {
              state->timer = action_timer_step(state->timer, &stamina, time.delta);
            }
            return;
          }
          if (state->phase != phase::kFire) {
            if (state->timer < 0.0) {
              character.state = NormalState{.action = NormalAction::Stay};
            } else {
              state->timer = action_timer_step(state->timer, &stamina, time.delta);
            }
            return;
          }
          if (heal == nullptr) {
            character.state = healing(*acting.info, phase::kPost, 0.0);
            return;
          }

          spend_action_stamina(multipliers_, heal->stamina, stamina, &inventory, &buffs, &skills, time.total);
          protos::RPCAOEHeal pulse;
          pulse.id = id.id;
          broadcast(entity, pulse);

          const Vec2 origin = transform.position.value;
          const float amount = heal->health * (1.0f + 0.5f * experience.damage_bonus);
          nearby_.clear();
          if (hash != nullptr) hash->query_into(origin, heal->distance, nearby_);
          for (const ecs::Entity target : nearby_) {
            if (target != entity) {
              if (!relations) relations.emplace(world);
              if (relations->relation(entity, target) == 0) continue;
            }
            const TransformComponent* at = transforms.get(target);
            if (at == nullptr || !strictly_inside(borders, at->position.value)) continue;
            if (tags == nullptr || !tags->has_tag(target.index, tags::Tag::Healable)) continue;
            if (!(distance(at->position.value, origin) < heal->distance)) continue;
            health::HealthComponent* health = healths != nullptr ? healths->get_mut(target) : nullptr;
            const id::IdComponent* target_id = ids.get(target);
            if (health == nullptr || target_id == nullptr) continue;
            if (health->health.value >= health->max_health.value - kFullHealthMargin) continue;
            health->health.set(std::min(health->health.value + amount, health->max_health.value));
            protos::RPCHealReceive received;
            received.id = target_id->id;
            broadcast(target, received);
          }

          character.state = healing(*acting.info, phase::kPost, action_timeouts(acting.info->item_action).post);

          if (!acting.info->has_durability) return;
          const auto broken = wear_held_item(entity, inventory, acting.info->item_type, WearSearch::ActiveSlot, random);
          if (broken) {
            report_broken_item(*broken, &client, world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>());
          }
        });
  });
}

}  // namespace velmoran::modules::character

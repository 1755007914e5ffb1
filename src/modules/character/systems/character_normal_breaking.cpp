#include "modules/character/systems/character_normal_breaking.h"

#include <algorithm>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/rules.h"
#include "modules/interaction/door.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"
#include "utils/random.h"

namespace velmoran::modules::character {
namespace {

using inventory::InventoryComponent;
using inventory::ItemActionKind;

// Breaking pays a strike's stamina in full.
constexpr StaminaCostMultipliers kNoDiscounts{.skill = 1.0f, .buff = 1.0f, .magic_hat = 1.0f, .eagle_hat = 1.0f};

drop::Vec2f at(Vec2 p) { return {p.x, p.y}; }

}  // namespace

void CharacterNormalBreakingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const auto& time = world.fetch<core::gameworld::Time>();
    const auto* tag_table = world.try_fetch<tags::Tags>();
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    const auto& transforms = world.read<TransformComponent>();
    burst_.clear();
    const auto alive = [&](ecs::Entity e) {
      return world.is_alive(e) && std::find(burst_.begin(), burst_.end(), e) == burst_.end();
    };

    ecs::join(world.entities(), transforms, world.read<InputComponent>(), world.read<SpeedComponent>(),
              world.write<CharacterComponent>(), world.write<InventoryComponent>(),
              world.write<physics::VelocityComponent>(), world.write<network::NetworkComponent>(),
              world.write<stamina::StaminaComponent>())
        .each([&](ecs::Entity entity, const TransformComponent& transform, const InputComponent& input,
                  const SpeedComponent& speed, CharacterComponent& character, InventoryComponent& inventory,
                  physics::VelocityComponent& velocity, network::NetworkComponent& client,
                  stamina::StaminaComponent& stamina) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Breaking) return;

          const inventory::ItemInfo& acting = *acting_item(inventory, hand_.record(timer_name)).info;
          const auto* tool = acting.item_action.kind == ItemActionKind::break_item
                                 ? acting.item_action.get<inventory::ToolAction>()
                                 : nullptr;
          velocity.linear =
              tool_walk_velocity(input, speed, inventory, &stamina, tool != nullptr && is_one_handed(tool->hand_type));

          if (!action_phase_tick(*state, &stamina, time.delta)) return;
          if (tool == nullptr) {
            // The tool left the hand during the wind-up.
            enter_recovery(*state, 0.0);
            return;
          }
          spend_action_stamina(kNoDiscounts, tool->stamina, stamina, &inventory, nullptr, nullptr, time.total);

          cast_tool_fan(world.try_fetch<physics::PhysicsWorld>(), world.try_fetch<physics::BodyOwnerMap>(),
                        transform, tool->distance + tool_actor_radius(ecs::try_get<physics::PhysicsComponent>(world, entity)),
                        tool->attack_angle, entity, hits_);
          const id::IdComponent* own_id = ecs::try_get<id::IdComponent>(world, entity);
          const float chance = worn_hat(&inventory) == kThiefHat ? tool->amount * 2.0f : tool->amount;
          const auto strike_notice = [&](ecs::Entity target, const id::IdComponent& target_id) {
            if (own_id == nullptr || broadcasts == nullptr) return;
            protos::RPCRepairReceive message;
            message.from = own_id->id;
            message.to = target_id.id;
            broadcasts->push(network::BroadcastToViewers{target}, protos::make_message(std::move(message)));
          };
          bool hit = false;
          for (const ecs::Entity target : hits_) {
            if (tag_table == nullptr || !tag_table->has_tag(target.index, tags::Tag::Breakable)) continue;
            if (!alive(target)) continue;
            const id::IdComponent* target_id = ecs::try_get<id::IdComponent>(world, target);
            if (target_id == nullptr) continue;

            // A closed door may spring open.
            if (auto* door = ecs::try_get_mut<interaction::DoorComponent>(world, target)) {
              strike_notice(target, *target_id);
              if (!door->is_opened.value) {
                hit = true;
                if (random::uniform_draw() < chance) {
                  // Without a body the door has nothing to open: it stays closed.
                  if (auto* body = ecs::try_get_mut<physics::PhysicsComponent>(world, target)) {
                    interaction::set_door_open(*door, *body, true);
                    if (auto* automatic = ecs::try_get_mut<autodoors::AutomaticDoorComponent>(world, target)) {
                      automatic->hold_time = autodoors::kForcedOpenHoldTime;
                    }
                  }
                  continue;
                }
              }
            }
            // A chest may spill the first stack of its bag.
            const auto* chest = ecs::try_get<inventory::ChestComponent>(world, target);
            const TransformComponent* place = transforms.get(target);
            if (chest != nullptr && place != nullptr) {
              strike_notice(target, *target_id);
              hit = true;
              auto* bag = alive(chest->bag) ? ecs::try_get_mut<inventory::BagComponent>(world, chest->bag) : nullptr;
              if (bag != nullptr && random::uniform_draw() < chance) {
                auto& slots = bag->grid.value.slots;
                const auto full = std::find_if(slots.begin(), slots.end(), [](const auto& s) { return s.stack.has_value(); });
                if (full != slots.end()) {
                  bag->grid.is_setted = true;
                  bag->grid.dirty = true;
                  bag->grid.value.is_dirty = true;
                  full->is_dirty = true;
                  inventory::ItemStack stack = std::move(*full->stack);
                  full->stack.reset();
                  const float scatter_x = static_cast<float>(random::uniform_draw()) - 0.5f;
                  const float scatter_y = static_cast<float>(random::uniform_draw()) - 0.5f;
                  world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().write(
                      drop::DropEvent{std::move(stack), target, at(place->position.value), {scatter_x, scatter_y}});
                }
                continue;
              }
            }
            // A breakable object loses health, or bursts into its drop.
            const auto* breaks = ecs::try_get<breakable::BreakComponent>(world, target);
            if (breaks != nullptr && place != nullptr) {
              strike_notice(target, *target_id);
              hit = true;
              auto* health = ecs::try_get_mut<health::HealthComponent>(world, target);
              if (health == nullptr) continue;
              if (health->health.value > breaks->damage) {
                health->health.set(health->health.value - breaks->damage);
                continue;
              }
              auto& drops = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>();
              for (const inventory::ItemStack& stack : breaks->drop) {
                drops.write(drop::DropEvent{stack, target, at(place->position.value), {0.0f, 0.0f}});
              }
              world.delete_entity(target);
              burst_.push_back(target);
            }
          }
          enter_recovery(*state, action_timeouts(acting.item_action).post);
          if (hit && acting.has_durability) {
            wear_tool(entity, inventory, CrownHatWear::Halves, client,
                      world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>());
          }
        });
  });
}

}  // namespace velmoran::modules::character

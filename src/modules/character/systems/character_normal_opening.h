#pragma once
// `character_normal_opening`: a crate key on foot. After the wind-up of the
// key's `pre_timeout` it looks into a fan in front of the character for
// closed crates of the key's key type and opens the first (lowest entity
// index): the crate's drop sets become its drop sets on death, it is
// credited to the opener with the key, and its health drops to 0, so that
// the death handling of the next tick kills it and its loot falls. A used
// key wears (no hat spares it); then a recovery of `post_timeout` and
// `Stay`. Costs no stamina, sends nothing of its own. A one-handed key lets
// the character walk meanwhile at its base speed.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/character/components.h"
#include "modules/character/bare_hand.h"
#include "modules/character/tool_actions.h"
#include "modules/damage/components.h"
#include "modules/dropset/components.h"
#include "modules/health/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/lootbox/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

// The quest progress kind of destroying an entity (of kind `b`, with item `a`).
inline constexpr std::uint8_t kQuestDestroyed = 3;

class CharacterNormalOpeningSystem {
 public:
  static constexpr std::string_view name = "character_normal_opening";
  static constexpr std::string_view timer_name = "CharacterNormalOpeningSystem";
  using Reads = ecs::Types<core::gameworld::Time, TransformComponent, InputComponent, SpeedComponent,
                           stamina::StaminaComponent, physics::PhysicsComponent, entities::EntityTypeComponent,
                           physics::BodyOwnerMap, physics::PhysicsWorld>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, physics::VelocityComponent,
                            network::NetworkComponent, lootbox::CrateComponent, dropset::DropSetComponent,
                            health::HealthComponent, damage::DamageReceiverComponent,
                            ecs::EventChannel<inventory::BreakItemEvent>, ecs::EventChannel<progression::QuestEvent>,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  // No settings of its own.
  explicit CharacterNormalOpeningSystem(const Config&) {}
  // Takes the bare hand's record from `database` instead of the process-wide one.
  explicit CharacterNormalOpeningSystem(const inventory::ItemsDatabase& database) : hand_(database) {}

  void run(ecs::World& world);

 private:
  BareHand hand_;
  std::vector<ecs::Entity> hits_;  // reused every tick
};

}  // namespace velmoran::modules::character

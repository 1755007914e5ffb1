// The action start on foot: the state each action kind enters, its notice,
// the hat and shield swap, the ammunition and game-mode refusals, and the
// characters it leaves alone.
#include "modules/character/systems/character_normal_into_punching.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "character_fixtures.h"
#include "modules/character/action_start.h"
#include "modules/character/rules.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::character {
namespace action_start_cases {

using namespace testing;
using inventory::InventoryComponent;
using inventory::ItemActionKind;

constexpr inventory::ItemType kSword = 1;
constexpr inventory::ItemType kArrow = 5;
constexpr inventory::ItemType kBow = 6;
constexpr inventory::ItemType kSpeedHat = 34;
constexpr inventory::ItemType kSimpleShield = 68;
constexpr std::uint64_t kPlayerId = 777;

inventory::ItemsDatabase database_with_hand() {
  inventory::ItemsDatabase database;
  database.records[kHandItem] = melee(kHandItem, 0.25, 0.5);
  return database;
}

struct StartWorld {
  ecs::World world;
  inventory::ItemsDatabase database = database_with_hand();
  CharacterNormalIntoPunchingSystem system{database};

  explicit StartWorld(gamemode::GameMode mode = gamemode::GameMode::Standard) {
    world.register_component<InputComponent>();
    world.register_component<CharacterComponent>();
    world.register_component<InventoryComponent>();
    world.insert_resource(gamemode::GameModeResource{mode});
    world.insert_resource(id::EntityTable{});
    world.insert_resource(network::NetworkBroadcastQueue{});
    world.insert_resource(core::gameworld::PerfStatistics{});
  }

  ecs::Entity player(InventoryComponent inventory, bool with_id = true, NormalAction action = NormalAction::Stay) {
    const ecs::Entity e = world.create_entity();
    InputComponent input;
    input.primary_action = true;
    world.insert(e, input);
    world.insert(e, CharacterComponent{.state = NormalState{.action = action}});
    world.insert(e, std::move(inventory));
    if (with_id) id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), kPlayerId, e);
    world.maintain();
    return e;
  }

  void run() { system.run(world); }
  const NormalState& state(ecs::Entity e) const {
    return std::get<NormalState>(world.get<CharacterComponent>(e)->state);
  }
  bool pressing(ecs::Entity e) const { return world.get<InputComponent>(e)->primary_action; }
  const InventoryComponent& inventory(ecs::Entity e) const { return *world.get<InventoryComponent>(e); }
  std::vector<network::NetworkBroadcastMessageType>& broadcasts() {
    return world.fetch_mut<network::NetworkBroadcastQueue>().items;
  }
};

InventoryComponent holding(const inventory::ItemInfo& item, std::uint64_t count = 1) {
  InventoryComponent inventory;
  put(inventory, 0, item, count);
  return inventory;
}

inventory::ItemInfo with_timeouts(inventory::ItemType kind, ItemActionKind action) {
  switch (action) {
    case ItemActionKind::meleeweapon: return melee(kind, 0.2, 0.3);
    case ItemActionKind::rangedweapon: {
      inventory::RangedWeaponAction a;
      a.pre_timeout = 0.2, a.post_timeout = 0.3, a.bullet_item_type = inventory::kNoItem;
      return record(kind, action, a);
    }
    case ItemActionKind::triplebulletweapon: {
      inventory::TripleBulletWeaponAction a;
      a.pre_timeout = 0.2, a.post_timeout = 0.3, a.bullet_item_type = kArrow;
      return record(kind, action, a);
    }
    case ItemActionKind::throwingweapon: {
      inventory::ThrowingWeaponAction a;
      a.pre_timeout = 0.2, a.post_timeout = 0.3;
      return record(kind, action, a);
    }
    case ItemActionKind::sprayweapon: {
      inventory::SprayWeaponAction a;
      a.pre_timeout = 0.2, a.post_timeout = 0.3;
      return record(kind, action, a);
    }
    case ItemActionKind::repair:
    case ItemActionKind::break_item: {
      inventory::ToolAction a;
      a.pre_timeout = 0.2, a.post_timeout = 0.3;
      return record(kind, action, a);
    }
    case ItemActionKind::open: {
      inventory::OpenAction a;
      a.pre_timeout = 0.2, a.post_timeout = 0.3;
      return record(kind, action, a);
    }
    case ItemActionKind::aoehealweapon: {
      inventory::AoeHealWeaponAction a;
      a.pre_timeout = 0.2, a.post_timeout = 0.3;
      return record(kind, action, a);
    }
    case ItemActionKind::spawn: return record(kind, action, inventory::SpawnAction{});
    case ItemActionKind::use: {
      inventory::UseAction a;
      a.pre_timeout = 0.2;
      return record(kind, action, a);
    }
    case ItemActionKind::grappling: {
      inventory::GrapplingAction a;
      a.pre_timeout = 0.2, a.post_timeout = 0.3;
      return record(kind, action, a);
    }
    default: return record(kind, action);
  }
}

enum class Notice { None, Attack, AttackNoPost, Spray };

TEST(ActionStart, EachActionKindEntersItsStateWithItsNotice) {
  struct Case {
    ItemActionKind kind;
    std::optional<NormalAction> action;  // none: unchanged
    bool item, slot;
    Notice notice;
    bool still_pressing;
  };
  const Case cases[] = {
      {ItemActionKind::meleeweapon, NormalAction::Punching, true, false, Notice::Attack, true},
      {ItemActionKind::rangedweapon, NormalAction::Shooting, true, true, Notice::AttackNoPost, true},
      {ItemActionKind::throwingweapon, NormalAction::Throwing, true, true, Notice::AttackNoPost, true},
      {ItemActionKind::sprayweapon, NormalAction::Spraying, false, false, Notice::Spray, true},
      {ItemActionKind::repair, NormalAction::Repairing, false, false, Notice::Attack, true},
      {ItemActionKind::break_item, NormalAction::Breaking, false, false, Notice::Attack, true},
      {ItemActionKind::open, NormalAction::Opening, false, false, Notice::Attack, true},
      {ItemActionKind::aoehealweapon, NormalAction::AOEHeal, true, false, Notice::Attack, true},
      {ItemActionKind::spawn, NormalAction::Spawning, false, false, Notice::None, false},
      {ItemActionKind::use, NormalAction::Using, false, false, Notice::None, false},
      {ItemActionKind::grappling, NormalAction::Grappling, false, false, Notice::AttackNoPost, true},
      {ItemActionKind::suicide, std::nullopt, false, false, Notice::None, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    StartWorld w;
    InventoryComponent inventory;
    inventory.active_index.value = 3;
    put(inventory, 3, with_timeouts(40, c.kind));
    const ecs::Entity e = w.player(std::move(inventory), true, NormalAction::Move);
    w.run();
    const NormalState& state = w.state(e);
    EXPECT_EQ(state.action, c.action.value_or(NormalAction::Move));
    EXPECT_EQ(w.pressing(e), c.still_pressing);
    if (c.action && c.kind != ItemActionKind::spawn) {
      EXPECT_EQ(state.phase, phase::kPre);
      EXPECT_DOUBLE_EQ(state.timer, 0.2);
    }
    EXPECT_EQ(state.item.has_value(), c.item);
    if (c.item) { EXPECT_EQ(state.item->item_type, 40); }
    EXPECT_EQ(state.slot, c.slot ? 3u : 0u);
    EXPECT_EQ(state.use.has_value(), c.kind == ItemActionKind::use);
    if (state.use) {
      EXPECT_EQ(state.use->stage, UseStage::Start);
      EXPECT_EQ(state.use->uuid, w.inventory(e).grid.slots[3].stack->uuid);
    }

    auto& sent = w.broadcasts();
    ASSERT_EQ(sent.size(), c.notice == Notice::None ? 0u : 1u);
    if (c.notice == Notice::None) continue;
    const auto* viewers = std::get_if<network::BroadcastToViewers>(&sent[0].recipients);
    ASSERT_NE(viewers, nullptr);
    EXPECT_EQ(viewers->entity, e);
    const auto& message = std::get<protos::AnyMessage>(sent[0].payload);
    if (c.notice == Notice::Spray) {
      ASSERT_NE(message.as<protos::RPCPlayerStartSpraying>(), nullptr);
      EXPECT_EQ(message.as<protos::RPCPlayerStartSpraying>()->id, kPlayerId);
      continue;
    }
    const auto* attack = message.as<protos::RPCPlayerAttack>();
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->id, kPlayerId);
    EXPECT_FLOAT_EQ(attack->pre_timeout, 0.2f);
    EXPECT_FLOAT_EQ(attack->post_timeout, c.notice == Notice::Attack ? 0.3f : 0.0f);
    EXPECT_EQ(attack->attack_type, 0u);
    EXPECT_EQ(attack->item_type, 40u);
  }
}

TEST(ActionStart, AnEmptySlotActsWithTheHand) {
  for (std::uint64_t active : {std::uint64_t{0}, std::uint64_t{44}, std::uint64_t{1000}}) {
    StartWorld w;
    InventoryComponent inventory;
    inventory.active_index.value = active;
    const ecs::Entity e = w.player(std::move(inventory));
    w.run();
    const NormalState& state = w.state(e);
    EXPECT_EQ(state.action, NormalAction::Punching) << active;
    EXPECT_DOUBLE_EQ(state.timer, 0.25);
    ASSERT_TRUE(state.item);
    EXPECT_EQ(state.item->item_type, kHandItem);
    ASSERT_EQ(w.broadcasts().size(), 1u);
    const auto* attack = std::get<protos::AnyMessage>(w.broadcasts()[0].payload).as<protos::RPCPlayerAttack>();
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->item_type, 0u);
    EXPECT_FLOAT_EQ(attack->post_timeout, 0.5f);
  }
}

TEST(ActionStart, AHatOrShieldInHandIsPutOnAndTheHandActsInTheSameTick) {
  StartWorld w;
  InventoryComponent inventory;
  put(inventory, 0, hat(kSpeedHat));
  wear_hat(inventory, kRocketHat);
  const std::string new_hat = inventory.grid.slots[0].stack->uuid;
  const ecs::Entity e = w.player(std::move(inventory));
  w.run();
  const InventoryComponent& after = w.inventory(e);
  ASSERT_TRUE(after.hat_slot.value.stack);
  EXPECT_EQ(after.hat_slot.value.stack->uuid, new_hat);
  EXPECT_TRUE(after.hat_slot.dirty);
  ASSERT_TRUE(after.grid.slots[0].stack);
  EXPECT_EQ(after.grid.slots[0].stack->kind(), kRocketHat);
  EXPECT_EQ(w.state(e).action, NormalAction::Punching);
  EXPECT_EQ(w.state(e).item->item_type, kHandItem);

  // Back in `Stay` with the button held: the hats trade places again.
  w.world.get_mut<CharacterComponent>(e)->state = NormalState{};
  w.run();
  EXPECT_EQ(w.inventory(e).hat_slot.value.stack->kind(), kRocketHat);
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->kind(), kSpeedHat);

  // A shield with no shield worn leaves the hand empty.
  StartWorld s;
  const ecs::Entity f = s.player(holding(shield(kSimpleShield, 2.0f)));
  s.run();
  EXPECT_EQ(s.inventory(f).shield_slot.value.stack->kind(), kSimpleShield);
  EXPECT_FALSE(s.inventory(f).grid.slots[0].stack);
  EXPECT_EQ(s.state(f).action, NormalAction::Punching);
}

TEST(ActionStart, AmmunitionDecidesWhetherAShotStarts) {
  struct Case {
    const char* name;
    ItemActionKind weapon;
    inventory::ItemType ammunition;
    std::optional<std::uint64_t> arrows;  // a stack of arrows in slot 9
    bool starts;
  };
  const Case cases[] = {
      {"bow with arrows", ItemActionKind::rangedweapon, kArrow, 5, true},
      {"bow without arrows", ItemActionKind::rangedweapon, kArrow, std::nullopt, false},
      {"bow with arrows of count 0", ItemActionKind::rangedweapon, kArrow, 0, false},
      {"345 ranged needs none", ItemActionKind::rangedweapon, inventory::kNoItem, std::nullopt, true},
      {"345 triple never shoots", ItemActionKind::triplebulletweapon, inventory::kNoItem, std::nullopt, false},
      {"triple with arrows", ItemActionKind::triplebulletweapon, kArrow, 1, true},
  };
  for (const Case& c : cases) {
    StartWorld w;
    inventory::ItemInfo weapon = with_timeouts(kBow, c.weapon);
    if (auto* r = std::get_if<inventory::RangedWeaponAction>(&weapon.item_action.settings)) r->bullet_item_type = c.ammunition;
    if (auto* t = std::get_if<inventory::TripleBulletWeaponAction>(&weapon.item_action.settings)) {
      t->bullet_item_type = c.ammunition;
    }
    InventoryComponent inventory = holding(weapon);
    if (c.arrows) put(inventory, 9, plain(kArrow), *c.arrows);
    const ecs::Entity e = w.player(std::move(inventory));
    for (int tick = 0; tick < 2; ++tick) w.run();
    EXPECT_EQ(w.state(e).action, c.starts ? NormalAction::Shooting : NormalAction::Stay) << c.name;
    EXPECT_TRUE(w.pressing(e)) << c.name;
    EXPECT_EQ(w.broadcasts().size(), c.starts ? 1u : 0u) << c.name;
    if (c.arrows) { EXPECT_EQ(w.inventory(e).grid.slots[9].stack->count, *c.arrows) << c.name << ": nothing taken"; }
  }
}

TEST(ActionStart, TradeModeRefusesPlacingAndGrapplingAndABareHandCannotUse) {
  struct Case {
    const char* name;
    gamemode::GameMode mode;
    ItemActionKind kind;
    bool in_hand;  // false: the hand itself has this action
    std::optional<NormalAction> action;
    bool still_pressing;
  };
  const Case cases[] = {
      {"place, trade", gamemode::GameMode::Trade, ItemActionKind::spawn, true, std::nullopt, false},
      {"place, standard", gamemode::GameMode::Standard, ItemActionKind::spawn, true, NormalAction::Spawning, false},
      {"hook, trade", gamemode::GameMode::Trade, ItemActionKind::grappling, true, std::nullopt, true},
      {"hook, pvp", gamemode::GameMode::Pvp, ItemActionKind::grappling, true, NormalAction::Grappling, true},
      {"use with the bare hand", gamemode::GameMode::Standard, ItemActionKind::use, false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    StartWorld w(c.mode);
    if (!c.in_hand) {
      w.database.records[kHandItem] = with_timeouts(kHandItem, c.kind);
    }
    const ecs::Entity e = w.player(c.in_hand ? holding(with_timeouts(40, c.kind)) : InventoryComponent{});
    w.run();
    EXPECT_EQ(w.state(e).action, c.action.value_or(NormalAction::Stay)) << c.name;
    EXPECT_EQ(w.pressing(e), c.still_pressing) << c.name;
    EXPECT_EQ(w.broadcasts().size(), c.action == NormalAction::Grappling ? 1u : 0u) << c.name;
  }
}

TEST(ActionStart, LeavesActingSeatedAndIdleCharactersAloneAndStartsSilentlyWithoutAnId) {
  StartWorld w;
  const ecs::Entity acting = w.player(holding(melee(kSword, 0.2, 0.3)), true, NormalAction::Repairing);
  const ecs::Entity seated = w.player(holding(melee(kSword, 0.2, 0.3)));
  w.world.get_mut<CharacterComponent>(seated)->state = TransportState{};
  const ecs::Entity idle = w.player(holding(melee(kSword, 0.2, 0.3)));
  w.world.get_mut<InputComponent>(idle)->primary_action = false;
  const ecs::Entity unknown = w.player(holding(melee(kSword, 0.2, 0.3)), false);
  w.run();
  EXPECT_EQ(w.state(acting).action, NormalAction::Repairing);
  EXPECT_TRUE(std::holds_alternative<TransportState>(w.world.get<CharacterComponent>(seated)->state));
  EXPECT_EQ(w.state(idle).action, NormalAction::Stay);
  EXPECT_EQ(w.state(unknown).action, NormalAction::Punching);
  EXPECT_TRUE(w.broadcasts().empty());
}

TEST(ActionStart, WithoutAHandRecordAnEmptyHandDoesNothing) {
  StartWorld w;
  w.database.records.clear();
  const ecs::Entity e = w.player(InventoryComponent{});
  const ecs::Entity armed = w.player(holding(melee(kSword, 0.2, 0.3)));
  w.run();
  EXPECT_EQ(w.state(e).action, NormalAction::Stay);
  EXPECT_EQ(w.state(armed).action, NormalAction::Punching);
}

TEST(ActionTimeouts, NoNumberCountsAsZero) {
  EXPECT_DOUBLE_EQ(action_timeouts(melee(kSword, std::nan(""), 0.3).item_action).pre, 0.0);
  EXPECT_DOUBLE_EQ(action_timeouts(melee(kSword, 0.2, HUGE_VAL).item_action).post, 0.0);
  EXPECT_DOUBLE_EQ(action_timeouts(melee(kSword, 0.2, 0.3).item_action).post, 0.3);
  EXPECT_DOUBLE_EQ(action_timeouts(record(kSword, ItemActionKind::spawn, inventory::SpawnAction{}).item_action).pre, 0.0);
}

}  // namespace action_start_cases
}  // namespace velmoran::modules::character

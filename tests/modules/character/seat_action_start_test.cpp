// Sitting in a vehicle seat: a rider idle in a Free seat faces its look; the
// seat action start by seat mode and item kind (the seat-mode table), its
// notices, the hat and shield put on first, the ammunition condition, and
// the riders it leaves alone (Locked seats, a seat that is gone, other
// states, a released button).
#include "modules/character/systems/character_transport_into_punching.h"
#include "modules/character/systems/character_transport_stay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "character_fixtures.h"
#include "modules/character/action_start.h"
#include "modules/character/rules.h"
#include "modules/network/protos/rpc.msg.h"
#include "seat_fixtures.h"

namespace velmoran::modules::character {
namespace seat_action_start_cases {

using namespace testing;
using inventory::InventoryComponent;
using inventory::ItemActionKind;

constexpr inventory::ItemType kArrow = 5;
constexpr inventory::ItemType kSpeedHat = 34;
constexpr inventory::ItemType kSimpleShield = 68;
constexpr std::uint64_t kRiderId = 321;

// An item of `action` with a wind-up of 0.2 and a recovery of 0.3; shots
// need arrows.
inventory::ItemInfo seat_item(ItemActionKind action, inventory::ItemType kind = 40) {
  switch (action) {
    case ItemActionKind::meleeweapon: return melee(kind, 0.2, 0.3);
    case ItemActionKind::rangedweapon: {
      inventory::RangedWeaponAction a;
      a.pre_timeout = 0.2, a.post_timeout = 0.3, a.bullet_item_type = kArrow;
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
    case ItemActionKind::grappling: {
      inventory::GrapplingAction a;
      a.pre_timeout = 0.2, a.post_timeout = 0.3;
      return record(kind, action, a);
    }
    case ItemActionKind::repair: {
      inventory::ToolAction a;
      a.pre_timeout = 0.2, a.post_timeout = 0.3;
      return record(kind, action, a);
    }
    case ItemActionKind::hat: return hat(kind);
    case ItemActionKind::shield: return shield(kind, 1.0f);
    default: return record(kind, action);
  }
}

struct SeatStartWorld {
  ecs::World world;
  inventory::ItemsDatabase database;
  CharacterTransportIntoPunchingSystem start{database};
  CharacterTransportStaySystem stay;

  SeatStartWorld() {
    database.records[kHandItem] = melee(kHandItem, 0.25, 0.5);
    world.register_component<InputComponent>();
    world.register_component<CharacterComponent>();
    world.register_component<InventoryComponent>();
    world.register_component<TransformComponent>();
    register_seat_records(world);
    world.insert_resource(id::EntityTable{});
    world.insert_resource(network::NetworkBroadcastQueue{});
    world.insert_resource(core::gameworld::PerfStatistics{});
  }

  // A rider holding the primary action, looking along `look`, seated idle
  // in `seat`.
  ecs::Entity rider(InventoryComponent inventory, ecs::Entity seat_entity, Vec2 look = {0.0f, 1.0f},
                    bool with_id = true) {
    const ecs::Entity e = world.create_entity();
    InputComponent input;
    input.primary_action = true;
    input.look = look;
    world.insert(e, input);
    world.insert(e, CharacterComponent{});
    world.insert(e, std::move(inventory));
    world.insert(e, TransformComponent({1.0f, 2.0f}, 0.25f));
    if (with_id) id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), kRiderId, e);
    seat(world, e, seat_state(TransportAction::TransportStay, seat_entity));
    return e;
  }

  const TransportState& state(ecs::Entity e) const { return seated_state(world, e); }
  const InventoryComponent& inventory(ecs::Entity e) const { return *world.get<InventoryComponent>(e); }
  std::vector<network::NetworkBroadcastMessageType>& broadcasts() {
    return world.fetch_mut<network::NetworkBroadcastQueue>().items;
  }
};

InventoryComponent holding_with_arrows(const inventory::ItemInfo& item) {
  InventoryComponent inventory;
  put(inventory, 0, item);
  put(inventory, 7, plain(kArrow), 3);
  return inventory;
}

enum class Notice { None, Attack, AttackNoPost, Spray };

TEST(SeatActionStart, EachSeatModeAndItemKindStartsWhatItAllows) {
  using enum TransportAction;
  constexpr auto none = std::nullopt;
  struct Case {
    ItemActionKind kind;
    // What starts in a Locked, a Free and a ShootForward seat; none: nothing.
    std::optional<TransportAction> locked, free, shoot_forward;
    bool keeps_item;
    Notice notice;
  };
  const Case cases[] = {
      {ItemActionKind::meleeweapon, none, TransportPunching, none, false, Notice::Attack},
      {ItemActionKind::rangedweapon, none, TransportShooting, TransportShooting, true, Notice::AttackNoPost},
      {ItemActionKind::triplebulletweapon, none, TransportShooting, TransportShooting, true, Notice::AttackNoPost},
      {ItemActionKind::throwingweapon, none, TransportThrowing, TransportThrowing, true, Notice::AttackNoPost},
      {ItemActionKind::sprayweapon, none, TransportSpraying, none, false, Notice::Spray},
      {ItemActionKind::grappling, none, TransportGrappling, TransportGrappling, false, Notice::AttackNoPost},
      {ItemActionKind::repair, none, none, none, false, Notice::None},
  };
  const std::pair<TransportSeatMode, std::optional<TransportAction> Case::*> modes[] = {
      {TransportSeatMode::Locked, &Case::locked},
      {TransportSeatMode::Free, &Case::free},
      {TransportSeatMode::ShootForward, &Case::shoot_forward}};
  for (const Case& c : cases) {
    for (const auto& [mode, column] : modes) {
      SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << ", mode " << static_cast<int>(mode));
      SeatStartWorld w;
      const Vehicle car = add_vehicle(w.world, mode);
      InventoryComponent inventory = holding_with_arrows(seat_item(c.kind));
      inventory.active_index.value = 0;
      const ecs::Entity e = w.rider(std::move(inventory), car.seat);
      w.start.run(w.world);

      const std::optional<TransportAction> expected = c.*column;
      const TransportState& state = w.state(e);
      EXPECT_EQ(state.action, expected.value_or(TransportStay));
      EXPECT_EQ(state.seat, car.seat);
      EXPECT_TRUE(w.world.get<InputComponent>(e)->primary_action) << "the button stays held";
      EXPECT_EQ(w.inventory(e).grid.slots[7].stack->count, 3u) << "the ammunition is only looked at";
      if (!expected) {
        EXPECT_TRUE(w.broadcasts().empty());
        continue;
      }
      EXPECT_EQ(state.phase, phase::kPre);
      EXPECT_DOUBLE_EQ(state.timer, 0.2);
      EXPECT_EQ(state.item.has_value(), c.keeps_item);
      if (c.keeps_item) { EXPECT_EQ(state.item->item_type, 40); }

      ASSERT_EQ(w.broadcasts().size(), 1u);
      const auto& sent = w.broadcasts()[0];
      EXPECT_EQ(std::get<network::BroadcastToViewers>(sent.recipients).entity, e);
      const auto& message = std::get<protos::AnyMessage>(sent.payload);
      if (c.notice == Notice::Spray) {
        ASSERT_NE(message.as<protos::RPCPlayerStartSpraying>(), nullptr);
        EXPECT_EQ(message.as<protos::RPCPlayerStartSpraying>()->id, kRiderId);
        continue;
      }
      const auto* attack = message.as<protos::RPCPlayerAttack>();
      ASSERT_NE(attack, nullptr);
      EXPECT_EQ(attack->id, kRiderId);
      EXPECT_FLOAT_EQ(attack->pre_timeout, 0.2f);
      EXPECT_FLOAT_EQ(attack->post_timeout, c.notice == Notice::Attack ? 0.3f : 0.0f);
      EXPECT_EQ(attack->item_type, 40u);
    }
  }
}

TEST(SeatActionStart, AHatOrShieldInHandIsPutOnThenTheHandGoesOnExceptInALockedSeat) {
  struct Case {
    const char* name;
    TransportSeatMode mode;
    ItemActionKind in_hand;
    bool equips;
    std::optional<TransportAction> action;
  };
  const Case cases[] = {
      {"hat, Free: the hand punches", TransportSeatMode::Free, ItemActionKind::hat, true,
       TransportAction::TransportPunching},
      {"shield, Free", TransportSeatMode::Free, ItemActionKind::shield, true, TransportAction::TransportPunching},
      {"hat, ShootForward: worn, the hand may not punch", TransportSeatMode::ShootForward, ItemActionKind::hat,
       true, std::nullopt},
      {"hat, Locked: nothing", TransportSeatMode::Locked, ItemActionKind::hat, false, std::nullopt},
      {"shield, Locked: nothing", TransportSeatMode::Locked, ItemActionKind::shield, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SeatStartWorld w;
    const Vehicle car = add_vehicle(w.world, c.mode);
    const inventory::ItemType kind = c.in_hand == ItemActionKind::hat ? kSpeedHat : kSimpleShield;
    InventoryComponent inventory;
    put(inventory, 0, seat_item(c.in_hand, kind));
    wear_hat(inventory, kRocketHat);
    const ecs::Entity e = w.rider(std::move(inventory), car.seat);
    w.start.run(w.world);

    const InventoryComponent& after = w.inventory(e);
    const auto& special = c.in_hand == ItemActionKind::hat ? after.hat_slot.value.stack : after.shield_slot.value.stack;
    EXPECT_EQ(special && special->kind() == kind, c.equips) << c.name;
    const bool hand_has_it = after.grid.slots[0].stack && after.grid.slots[0].stack->kind() == kind;
    EXPECT_EQ(hand_has_it, !c.equips) << c.name;
    EXPECT_EQ(w.state(e).action, c.action.value_or(TransportAction::TransportStay)) << c.name;
    if (c.action) { EXPECT_EQ(std::get<protos::AnyMessage>(w.broadcasts()[0].payload).as<protos::RPCPlayerAttack>()->item_type, kHandItem) << c.name; }
  }
}

TEST(SeatActionStart, AmmunitionDecidesWhetherAShotStarts) {
  struct Case {
    const char* name;
    ItemActionKind weapon;
    inventory::ItemType ammunition;
    bool arrows;
    bool starts;
  };
  const Case cases[] = {
      {"bow with arrows", ItemActionKind::rangedweapon, kArrow, true, true},
      {"bow without arrows", ItemActionKind::rangedweapon, kArrow, false, false},
      {"ranged without an ammunition kind", ItemActionKind::rangedweapon, inventory::kNoItem, false, true},
      {"triple without an ammunition kind", ItemActionKind::triplebulletweapon, inventory::kNoItem, false, false},
  };
  for (const Case& c : cases) {
    SeatStartWorld w;
    const Vehicle car = add_vehicle(w.world, TransportSeatMode::ShootForward);
    inventory::ItemInfo weapon = seat_item(c.weapon);
    if (auto* r = std::get_if<inventory::RangedWeaponAction>(&weapon.item_action.settings)) r->bullet_item_type = c.ammunition;
    if (auto* t = std::get_if<inventory::TripleBulletWeaponAction>(&weapon.item_action.settings)) {
      t->bullet_item_type = c.ammunition;
    }
    InventoryComponent inventory;
    put(inventory, 0, weapon);
    if (c.arrows) put(inventory, 4, plain(kArrow), 1);
    const ecs::Entity e = w.rider(std::move(inventory), car.seat);
    w.start.run(w.world);
    EXPECT_EQ(w.state(e).action, c.starts ? TransportAction::TransportShooting : TransportAction::TransportStay)
        << c.name;
    if (c.starts) { EXPECT_EQ(w.state(e).slot, 0u) << c.name; }
  }
}

TEST(SeatActionStart, LeavesAloneRidersThatMayNotStartAndStartsSilentlyWithoutAnId) {
  SeatStartWorld w;
  const Vehicle car = add_vehicle(w.world, TransportSeatMode::Free);
  const Vehicle bare = add_vehicle(w.world, std::nullopt);  // a seat that is no seat
  const Vehicle gone = add_vehicle(w.world, TransportSeatMode::Free);
  const ecs::Entity released = w.rider(holding_with_arrows(seat_item(ItemActionKind::meleeweapon)), car.seat);
  w.world.get_mut<InputComponent>(released)->primary_action = false;
  const ecs::Entity acting = w.rider(holding_with_arrows(seat_item(ItemActionKind::meleeweapon)), car.seat);
  seat(w.world, acting, seat_state(TransportAction::TransportShooting, car.seat, phase::kPost, 1.0));
  const ecs::Entity no_seat = w.rider(holding_with_arrows(seat_item(ItemActionKind::meleeweapon)), bare.seat);
  const ecs::Entity dead_seat = w.rider(holding_with_arrows(seat_item(ItemActionKind::meleeweapon)), gone.seat);
  w.world.delete_entity(gone.seat);
  w.world.maintain();
  const ecs::Entity on_foot = w.rider(holding_with_arrows(seat_item(ItemActionKind::meleeweapon)), car.seat);
  w.world.get_mut<CharacterComponent>(on_foot)->state = NormalState{};
  w.start.run(w.world);
  EXPECT_EQ(w.state(released).action, TransportAction::TransportStay);
  EXPECT_EQ(w.state(acting).action, TransportAction::TransportShooting);
  EXPECT_DOUBLE_EQ(w.state(acting).timer, 1.0);
  EXPECT_EQ(w.state(no_seat).action, TransportAction::TransportStay);
  EXPECT_EQ(w.state(dead_seat).action, TransportAction::TransportStay);
  EXPECT_EQ(std::get<NormalState>(w.world.get<CharacterComponent>(on_foot)->state).action, NormalAction::Stay);
  EXPECT_TRUE(w.broadcasts().empty());

  SeatStartWorld s;
  const Vehicle other = add_vehicle(s.world, TransportSeatMode::Free);
  const ecs::Entity unknown = s.rider(holding_with_arrows(seat_item(ItemActionKind::sprayweapon)), other.seat,
                                      {0.0f, 1.0f}, false);
  s.start.run(s.world);
  EXPECT_EQ(s.state(unknown).action, TransportAction::TransportSpraying);
  EXPECT_TRUE(s.broadcasts().empty());
}

TEST(SeatStay, AnIdleRiderInAFreeSeatFacesItsLookEveryTick) {
  struct Case {
    const char* name;
    std::optional<TransportSeatMode> mode;
    TransportAction action;
    Vec2 look;
    float rotation;  // after the run
  };
  const float quarter = std::numbers::pi_v<float> / 2.0f;
  const float nan = std::nanf("");
  const Case cases[] = {
      {"Free", TransportSeatMode::Free, TransportAction::TransportStay, {0.0f, 1.0f}, quarter},
      {"Free, a look that is no number", TransportSeatMode::Free, TransportAction::TransportStay, {nan, 1.0f}, 0.25f},
      {"Locked", TransportSeatMode::Locked, TransportAction::TransportStay, {0.0f, 1.0f}, 0.25f},
      {"ShootForward", TransportSeatMode::ShootForward, TransportAction::TransportStay, {0.0f, 1.0f}, 0.25f},
      {"Free, acting", TransportSeatMode::Free, TransportAction::TransportShooting, {0.0f, 1.0f}, 0.25f},
      {"no seat record", std::nullopt, TransportAction::TransportStay, {0.0f, 1.0f}, 0.25f},
  };
  for (const Case& c : cases) {
    SeatStartWorld w;
    const Vehicle car = add_vehicle(w.world, c.mode);
    const ecs::Entity e = w.rider(InventoryComponent{}, car.seat, c.look);
    seat(w.world, e, seat_state(c.action, car.seat));
    w.world.get_mut<TransformComponent>(e)->rotation.dirty = false;
    w.stay.run(w.world);
    const TransformComponent& transform = *w.world.get<TransformComponent>(e);
    EXPECT_FLOAT_EQ(transform.rotation.value, c.rotation) << c.name;
    EXPECT_EQ(transform.rotation.dirty, c.rotation == quarter) << c.name;
    if (c.rotation != quarter) continue;
    // The same look again: set and flagged again.
    w.world.get_mut<TransformComponent>(e)->rotation.dirty = false;
    w.stay.run(w.world);
    EXPECT_TRUE(w.world.get<TransformComponent>(e)->rotation.dirty) << c.name;
  }
}

}  // namespace seat_action_start_cases
}  // namespace velmoran::modules::character

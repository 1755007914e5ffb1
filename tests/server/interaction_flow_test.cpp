// Interacting with the world end to end: players of the server's own world
// (bundled settings and map), connected over loopback WebSocket, open a
// chest, pick up an item, get into a car and out (once while spraying),
// toggle a door, label their plate, live through a day and watch a scripted
// entity, and each check reads what the clients are really sent. Doors are built as the owner builds them; chests and plates
// come from the entity factory.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "connection_flow.h"
#include "interaction_flow.h"
#include "core/argconfig/config_json.h"
#include "entities/factory.h"
#include "entities/vehicles.h"
#include "modules/drop/components.h"
#include "modules/electricity/components.h"
#include "modules/building/placement.h"
#include "modules/environment/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/id_counter.h"
#include "modules/interaction/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/items_database.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/score/components.h"
#include "modules/script/components.h"
#include "modules/transport/components.h"
#include "support/memory_log_capture.h"

namespace velmoran::server {
namespace {

using interaction_flow::InteractionFlow;
namespace inv = modules::inventory;
using modules::interaction::InteractAccess;
using modules::interaction::InteractComponent;
using modules::interaction::InteractKind;
using modules::interaction::InteractSearchComponent;

// A free chest of five arrows beside one player, a second player looking on.
// The chest is offered once it has its bag; interact opens it for the opener alone (RPCOpenChest)
// and the viewers see the press; the opened bag appears in the opener's view
// and its request for the bag's contents fills its inventory. The onlooker,
// who never opened it, cannot empty it.
TEST_F(InteractionFlow, APlayerOpensAChestAndTakesWhatItHolds) {
  auto opener = enter("chest-opener");
  auto onlooker = enter("chest-onlooker");
  ASSERT_TRUE(opener->id && onlooker->id);
  const std::vector<Player*> both{opener.get(), onlooker.get()};
  const Vec2 at = position_of(opener->entity);
  place(*onlooker, {at.x, at.y + 4.0f});

  ecs::Entity chest;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    // A free chest as a map object makes it: its bundled section with the
    // object's items laid over it. The chest maintenance fills its bag.
    nlohmann::json section = w.fetch<Config>().node("entities.freechest")->value;
    section["chest"]["items"] = nlohmann::json::array({{{"item", "arrow"}, {"count", 5}}});
    const Config object = Config::from_json_text(nlohmann::json{{"root", section}}.dump()).value();
    chest = entities::create_entity_of_type_with_config(entities::EntityType::FreeChest, w, "root", object);
    w.get_mut<TransformComponent>(chest)->position.set({at.x + 1.0f, at.y});
  }
  const std::uint64_t chest_id = id_of(chest);
  ASSERT_TRUE(run_until(both, [&] { return offered(*opener, chest_id, 5); })) << "the chest is offered";

  send(*opener, protos::InputInteract{});
  auto opened = [&](const Player& p) {
    const auto notices = all_of<protos::RPCOpenChest>(p.heard);
    return std::any_of(notices.begin(), notices.end(), [&](const auto& n) { return n.id == chest_id; });
  };
  auto pressed = [&](const Player& p) {
    const auto notices = all_of<protos::RPCPlayerInteract>(p.heard);
    return std::any_of(notices.begin(), notices.end(), [&](const auto& n) { return n.id == opener->id; });
  };
  ASSERT_TRUE(run_until(both, [&] { return opened(*opener) && pressed(*onlooker); }));
  EXPECT_FALSE(opened(*onlooker)) << "only the opener is told";

  // The bag shows up in the opener's view.
  std::uint64_t bag_id = 0;
  {
    std::lock_guard lock(game_->world->lock);
    const ecs::World& w = game_->world->world;
    bag_id = w.get<modules::id::IdComponent>(w.get<inv::ChestComponent>(chest)->bag)->id;
  }
  auto bag_added = [&] {
    for (const auto& add : all_of<protos::ReplicateAdd>(opener->heard)) {
      if (add.id == bag_id && add.type == entities::entity_type_code(entities::EntityType::Bag)) return true;
    }
    return false;
  };
  ASSERT_TRUE(run_until(both, bag_added)) << "the opened bag is added to the opener's view";
  // With its slots: the grid's slot count, then index, count, kind and
  // durability per slot, the five arrows in the first.
  const auto arrow = static_cast<std::int32_t>(inv::item::Arrow);
  const auto grids = [&] { return component_about<protos::BagComponentRepl>(opener->heard, bag_id); };
  ASSERT_FALSE(grids().empty()) << "the bag arrives with its grid";
  ASSERT_GE(grids().front().grid.size(), 5u);
  EXPECT_EQ(grids().front().grid[0] * 4 + 1, static_cast<std::int32_t>(grids().front().grid.size()));
  EXPECT_EQ(grids().front().grid[2], 5);
  EXPECT_EQ(grids().front().grid[3], arrow);
  EXPECT_TRUE(component_about<protos::BagComponentRepl>(onlooker->heard, bag_id).empty())
      << "the onlooker never sees the bag";

  // The onlooker's request for the same bag changes nothing.
  protos::InputGetAllFromBag take;
  take.id = bag_id;
  const std::int64_t arrows_before = told_count(opener->heard, inv::item::Arrow);
  const std::int64_t onlooker_arrows = told_count(onlooker->heard, inv::item::Arrow);
  send(*onlooker, take);
  run(both, 3);
  EXPECT_EQ(told_count(onlooker->heard, inv::item::Arrow), onlooker_arrows);
  EXPECT_EQ(told_count(opener->heard, inv::item::Arrow), arrows_before);

  send(*opener, take);
  ASSERT_TRUE(run_until(both, [&] { return told_count(opener->heard, inv::item::Arrow) == arrows_before + 5; }))
      << "the arrows reach the opener's inventory";
  ASSERT_TRUE(run_until(both, [&] { return grids().back().grid[2] == 0; })) << "and the opener sees the bag emptied";
  EXPECT_EQ(grids().back().grid[3], 0) << "an empty slot gives kind 0";
  std::lock_guard lock(game_->world->lock);
  const ecs::World& w = game_->world->world;
  const auto& grid = w.get<inv::BagComponent>(w.get<inv::ChestComponent>(chest)->bag)->grid.value;
  EXPECT_TRUE(std::none_of(grid.slots.begin(), grid.slots.end(), [](const auto& slot) { return slot.stack; }))
      << "the bag is empty";
}

// Seven arrows dropped beside a player: the item lies in both players' views
// and is offered; interact takes it. The onlooker sees the press and the
// item leave its view; the taker's inventory shows the arrows.
TEST_F(InteractionFlow, APlayerPicksUpAnItemThatLeavesTheViewersSight) {
  auto taker = enter("item-taker");
  auto onlooker = enter("item-onlooker");
  ASSERT_TRUE(taker->id && onlooker->id);
  const std::vector<Player*> both{taker.get(), onlooker.get()};
  const Vec2 at = position_of(taker->entity);
  place(*onlooker, {at.x, at.y + 4.0f});
  {
    std::lock_guard lock(game_->world->lock);
    modules::drop::DropEvent drop;
    drop.stack = stack_of(inv::item::Arrow, 7);
    drop.entity = taker->entity;
    drop.position = {at.x + 1.0f, at.y};
    game_->world->world.fetch_mut<ecs::EventChannel<modules::drop::DropEvent>>().write(std::move(drop));
  }
  std::optional<std::uint64_t> item_id;
  ASSERT_TRUE(run_until(both, [&] {
    std::lock_guard lock(game_->world->lock);
    const ecs::World& w = game_->world->world;
    ecs::join(w.entities(), w.read<modules::drop::DropComponent>(), w.read<modules::id::IdComponent>())
        .each([&](ecs::Entity, const modules::drop::DropComponent& drop, const modules::id::IdComponent& id) {
          if (drop.item_type.value == inv::item::Arrow) item_id = id.id;
        });
    return item_id.has_value();
  }));
  // Each client's frames of a tick may come on either side of its Ping's
  // echo: the onlooker may see the item a tick after the taker is offered it.
  ASSERT_TRUE(run_until(both, [&] {
    return offered(*taker, *item_id, 0) && !component_about<protos::DropComponentRepl>(onlooker->heard, *item_id).empty();
  })) << "the item is offered, and the onlooker sees it";

  const std::int64_t arrows_before = told_count(taker->heard, inv::item::Arrow);
  send(*taker, protos::InputInteract{});
  auto removed = [&] {
    const auto removes = all_of<protos::ReplicateRemove>(onlooker->heard);
    return std::any_of(removes.begin(), removes.end(), [&](const auto& r) { return r.id == *item_id; });
  };
  ASSERT_TRUE(run_until(both, [&] { return told_count(taker->heard, inv::item::Arrow) == arrows_before + 7 && removed(); }));
  const auto presses = all_of<protos::RPCPlayerInteract>(onlooker->heard);
  ASSERT_EQ(presses.size(), 1u) << "the onlooker sees the press once";
  EXPECT_EQ(presses[0].id, taker->id);
}

// A car beside a player: a seat is offered as free; interact seats the
// player (the viewers see its transport state become the seat's mode and
// the seat is then offered as its own); interact again gets it out where it
// got in, in the normal state.
TEST_F(InteractionFlow, APlayerGetsIntoACarAndOutAgain) {
  auto driver = enter("car-driver");
  auto onlooker = enter("car-onlooker");
  ASSERT_TRUE(driver->id && onlooker->id);
  const std::vector<Player*> both{driver.get(), onlooker.get()};
  const Vec2 at = position_of(driver->entity);
  place(*onlooker, {at.x, at.y + 5.0f});

  std::vector<ecs::Entity> seats;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    entities::VehicleBundle car = entities::build_car(entities::entity_config_prefix(entities::EntityType::Car),
                                                      w.fetch<Config>());
    car.transform.position.set({at.x + 2.1f, at.y - 0.3f});
    const ecs::Entity vehicle = entities::spawn_car(w, std::move(car));
    seats = w.get<modules::transport::TransportComponent>(vehicle)->seat_entities;
  }
  ASSERT_FALSE(seats.empty());
  std::vector<std::uint64_t> seat_ids;
  for (ecs::Entity seat : seats) seat_ids.push_back(id_of(seat));

  // The search settles on one of the seats.
  std::optional<ecs::Entity> seat;
  ASSERT_TRUE(run_until(both, [&] {
    for (std::size_t i = 0; i < seats.size(); ++i) {
      if (offered(*driver, seat_ids[i], 6)) seat = seats[i];
    }
    return seat.has_value();
  })) << "a free seat is offered";
  std::uint32_t mode = 0;
  {
    std::lock_guard lock(game_->world->lock);
    mode = static_cast<std::uint32_t>(game_->world->world.get<modules::transport::TransportSeatComponent>(*seat)->mode);
  }
  ASSERT_NE(mode, 0u);

  auto transport_seen = [&](std::uint32_t value) {
    const auto states = component_about<protos::CharacterComponentRepl>(onlooker->heard, driver->id);
    return !states.empty() && states.back().transport && states.back().transport->value == value;
  };
  const Vec2 stood = position_of(driver->entity);
  send(*driver, protos::InputInteract{});
  ASSERT_TRUE(run_until(both, [&] { return transport_seen(mode); })) << "viewers see the seat's mode";
  ASSERT_TRUE(run_until(both, [&] { return offered(*driver, id_of(*seat), 7); })) << "the own seat is offered";

  send(*driver, protos::InputInteract{});
  ASSERT_TRUE(run_until(both, [&] { return transport_seen(0); })) << "viewers see the player out again";
  std::lock_guard lock(game_->world->lock);
  const ecs::World& w = game_->world->world;
  EXPECT_EQ(w.get<modules::transport::TransportSeatComponent>(*seat)->occupant, std::nullopt);
  EXPECT_EQ(w.get<modules::transport::TransportDriverComponent>(driver->entity), nullptr);
  const Vec2 now = w.get<TransformComponent>(driver->entity)->position.value;
  EXPECT_LT(std::hypot(now.x - stood.x, now.y - stood.y), 1.0f) << "out where it got in";
}

// A player spraying the bundled extinguisher beside a car lets go of the
// button and gets in: the onlooker, who saw the spray start, sees it stop
// once, whether the spray was cut off by getting in or ran out first.
TEST_F(InteractionFlow, ASprayCutOffByGettingIntoACarStopsForTheViewers) {
  auto sprayer = enter("spray-driver");
  auto onlooker = enter("spray-onlooker");
  ASSERT_TRUE(sprayer->id && onlooker->id);
  const std::vector<Player*> both{sprayer.get(), onlooker.get()};
  const Vec2 at = position_of(sprayer->entity);
  place(*onlooker, {at.x, at.y + 4.0f});

  std::vector<ecs::Entity> seats;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    auto& inventory = *w.get_mut<inv::InventoryComponent>(sprayer->entity);
    inventory.grid.slots.at(inventory.active_index.value).stack = stack_of(inv::item::Extinguisher, 1);
    entities::VehicleBundle car = entities::build_car(entities::entity_config_prefix(entities::EntityType::Car),
                                                      w.fetch<Config>());
    car.transform.position.set({at.x + 2.1f, at.y - 0.3f});
    seats = w.get<modules::transport::TransportComponent>(entities::spawn_car(w, std::move(car)))->seat_entities;
  }
  std::vector<std::uint64_t> seat_ids;
  for (ecs::Entity seat : seats) seat_ids.push_back(id_of(seat));
  ASSERT_TRUE(run_until(both, [&] {
    return std::any_of(seat_ids.begin(), seat_ids.end(), [&](std::uint64_t id) { return offered(*sprayer, id, 6); });
  })) << "a free seat is offered";

  protos::InputMsg hold;
  hold.primary_action = true;
  hold.primary_action_changed = true;
  send(*sprayer, hold);
  ASSERT_TRUE(run_until(both, [&] { return notices_about<protos::RPCPlayerStartSpraying>(onlooker->heard, sprayer->id) > 0; }))
      << "the onlooker sees the spray";

  protos::InputMsg release = hold;
  release.primary_action = false;
  send(*sprayer, release);
  send(*sprayer, protos::InputInteract{});
  ASSERT_TRUE(run_until(both, [&] {
    std::lock_guard lock(game_->world->lock);
    return game_->world->world.get<modules::transport::TransportDriverComponent>(sprayer->entity) != nullptr;
  })) << "the sprayer gets in";
  run(both, 10);
  EXPECT_EQ(notices_about<protos::RPCPlayerStopSpraying>(onlooker->heard, sprayer->id), 1u);
}

// A door and a sign plate. Interact toggles the door (the onlooker sees it
// open, then close). The owner's plate is then the nearest: interact opens
// the label dialog for the owner alone, and the owner's text becomes the
// label every viewer sees. Another player's text for it, or the owner's text
// of 513 bytes, changes nothing; one of 512 bytes is cut to the plate's
// length.
TEST_F(InteractionFlow, APlayerTogglesADoorAndLabelsItsPlate) {
  auto owner = enter("plate-owner");
  auto onlooker = enter("plate-onlooker");
  ASSERT_TRUE(owner->id && onlooker->id);
  const std::vector<Player*> both{owner.get(), onlooker.get()};
  const Vec2 at = position_of(owner->entity);
  place(*onlooker, {at.x, at.y + 4.0f});

  ecs::Entity door;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    // The owner's own door: offered to its team, here the owner alone.
    door = modules::building::place_building(w, owner->entity, entities::EntityType::WoodDoor, {at.x + 2.0f, at.y},
                                             0.0f)
               .value();
  }
  const std::uint64_t door_id = id_of(door);
  auto door_seen = [&](bool open) {
    const auto states = component_about<protos::DoorComponentRepl>(onlooker->heard, door_id);
    return !states.empty() && states.back().is_opened && states.back().is_opened->value == open;
  };
  // The onlooker may hear of the door a tick after the owner is offered it.
  ASSERT_TRUE(run_until(both, [&] { return offered(*owner, door_id, 3) && door_seen(false); }))
      << "the closed door is offered, and the onlooker sees it closed";
  send(*owner, protos::InputInteract{});
  ASSERT_TRUE(run_until(both, [&] { return door_seen(true); })) << "the onlooker sees the door open";
  ASSERT_TRUE(run_until(both, [&] { return offered(*owner, door_id, 4); })) << "offered as open";
  send(*owner, protos::InputInteract{});
  ASSERT_TRUE(run_until(both, [&] { return door_seen(false); })) << "and close again";

  // The owner's plate from the factory, right beside it.
  ecs::Entity plate;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    plate = entities::create_entity_of_type(entities::EntityType::WoodenPlate, w, "entities.woodenplate");
    w.get_mut<TransformComponent>(plate)->position.set({at.x + 1.0f, at.y});
    modules::hierarchy::ChildComponent child;
    child.parent = owner->entity;
    child.parent_id.set(owner->id);
    w.insert(plate, std::move(child));
  }
  const std::uint64_t plate_id = id_of(plate);
  ASSERT_TRUE(run_until(both, [&] { return offered(*owner, plate_id, 13); })) << "the plate is offered to its owner";
  {
    std::lock_guard lock(game_->world->lock);
    EXPECT_NE(game_->world->world.get<InteractSearchComponent>(onlooker->entity)->current_target.value, plate_id)
        << "never to another player";
  }
  send(*owner, protos::InputInteract{});
  auto dialog = [&](const Player& p) {
    const auto opened = all_of<protos::RPCOpenSetLabelDialog>(p.heard);
    return std::any_of(opened.begin(), opened.end(), [&](const auto& d) { return d.id == plate_id; });
  };
  ASSERT_TRUE(run_until(both, [&] { return dialog(*owner); }));
  EXPECT_FALSE(dialog(*onlooker));

  auto label = [&](Player& p, std::string text) {
    protos::InputSetLabel request;
    request.id = plate_id;
    request.message = std::move(text);
    send(p, request);
  };
  auto labels_seen = [&] { return component_about<protos::PlateComponentRepl>(onlooker->heard, plate_id); };
  label(*owner, "Keep out");
  ASSERT_TRUE(run_until(both, [&] {
    const auto seen = labels_seen();
    return !seen.empty() && seen.back().label && seen.back().label->value == "Keep out";
  })) << "viewers see the owner's label";

  const std::size_t before = labels_seen().size();
  label(*onlooker, "Mine now");
  label(*owner, std::string(513, 'y'));
  run(both, 5);
  EXPECT_EQ(labels_seen().size(), before) << "a foreign text or one of 513 bytes is not taken";
  {
    std::lock_guard lock(game_->world->lock);
    EXPECT_EQ(game_->world->world.get<modules::environment::PlateComponent>(plate)->label.value, "Keep out");
  }

  label(*owner, std::string(512, 'z'));
  ASSERT_TRUE(run_until(both, [&] { return labels_seen().size() > before; }));
  const auto last = labels_seen().back();
  ASSERT_TRUE(last.label);
  std::int64_t length = 0;
  {
    std::lock_guard lock(game_->world->lock);
    const auto setting = game_->world->world.fetch<Config>().get_int("plate.max_length");
    length = setting ? *setting : -1;
  }
  EXPECT_EQ(last.label->value, std::string(static_cast<std::size_t>(length), 'z')) << "cut to the plate's length";
}

// With the clock running a quarter of an hour a tick from 21:06, every
// client hears each new whole hour once (21, 22, 23, then 0 of the new day
// and 1), and at the new day the only player with a score gets the first
// place's reward of the bundled settings: every client hears of it and the
// items reach the player's inventory.
TEST_F(InteractionFlow, HoursAreAnnouncedAndANewDayPaysTheScoredPlayer) {
  auto scorer = enter("day-scorer");
  auto idle = enter("day-idle");
  ASSERT_TRUE(scorer->id && idle->id);
  const std::vector<Player*> both{scorer.get(), idle.get()};
  run(both, 2);
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    w.get_mut<modules::score::ScoreComponent>(scorer->entity)->score.set(25);
    w.get_mut<modules::score::ScoreComponent>(idle->entity)->score.set(0);
    auto& day = w.fetch_mut<modules::environment::DayTime>();
    day.hour = 21.1f;
    day.tick = 0.25 / w.fetch<core::gameworld::Time>().delta;
  }
  const std::int64_t arrows_before = told_count(scorer->heard, inv::item::Arrow);
  const std::int64_t potions_before = told_count(scorer->heard, inv::item::StaminaPotion);
  const std::int64_t idle_arrows = told_count(idle->heard, inv::item::Arrow);
  std::map<const Player*, std::size_t> heard_before;
  for (const Player* p : both) heard_before[p] = p->heard.size();
  // What the player heard once the clock ran fast.
  auto since = [&](const Player* p) {
    return std::span<const AnyMessage>(p->heard).subspan(heard_before[p]);
  };
  std::int32_t day_before = 0;
  {
    std::lock_guard lock(game_->world->lock);
    day_before = game_->world->world.fetch<modules::environment::DayTime>().day;
  }
  // 21.1 to 1.x: about 18 ticks (more only if a late Ping needed one more).
  ASSERT_TRUE(run_until(both, [&] {
    std::lock_guard lock(game_->world->lock);
    const auto& day = game_->world->world.fetch<modules::environment::DayTime>();
    return day.day == day_before + 1 && day.hour >= 1.0f;
  }));
  run(both, 2);

  for (Player* p : both) {
    std::vector<int> hours;
    for (const auto& notice : all_of<protos::DayTimeMessage>(since(p))) {
      hours.push_back(static_cast<int>(std::floor(notice.hour)));
    }
    EXPECT_EQ(hours, (std::vector<int>{21, 22, 23, 0, 1}));
  }
  {
    std::lock_guard lock(game_->world->lock);
    EXPECT_EQ(game_->world->world.fetch<modules::environment::DayTime>().day, day_before + 1);
  }
  const std::vector<std::int32_t> types{inv::item::Arrow, inv::item::StaminaPotion};
  const std::vector<std::int32_t> counts{20, 2};
  for (Player* p : both) {
    const auto rewards = all_of<protos::LeaderboardRewarded>(since(p));
    ASSERT_EQ(rewards.size(), 1u) << "one reward, for the one player with a score";
    EXPECT_EQ(rewards[0].id, scorer->id);
    EXPECT_EQ(rewards[0].item_types, types);
    EXPECT_EQ(rewards[0].item_counts, counts);
  }
  EXPECT_TRUE(run_until(both, [&] {
    return told_count(scorer->heard, inv::item::Arrow) == arrows_before + 20 &&
           told_count(scorer->heard, inv::item::StaminaPotion) == potions_before + 2;
  })) << "the reward reaches the inventory";
  EXPECT_EQ(told_count(idle->heard, inv::item::Arrow), idle_arrows);
}


// The bundled map's circuit: a battery feeds, through its switch and a line
// of conductive floors, a door, spikes, a warm floor, a wall and the four
// travolators. Powered, the door is closed; switched off, everything past the
// switch loses its power and the door opens.
TEST_F(InteractionFlow, TheBundledMapsCircuitIsPoweredThroughItsSwitch) {
  using entities::EntityType;
  using modules::electricity::ElectricalComponent;
  struct Part {
    ecs::Entity entity;
    EntityType kind;
  };
  std::vector<Part> parts;
  tick_once();  // the map's entities are in the world after its first maintenance
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    for (auto [e, part, type] : ecs::join(w.entities(), std::as_const(w.write<ElectricalComponent>()),
                                          std::as_const(w.write<entities::EntityTypeComponent>()))) {
      parts.push_back({e, type.kind});
    }
  }
  ASSERT_EQ(parts.size(), 20u) << "battery, switch, ten floors, four consumers, four travolators";
  const auto find = [&](EntityType kind) {
    const auto it = std::find_if(parts.begin(), parts.end(), [&](const Part& p) { return p.kind == kind; });
    return it == parts.end() ? std::nullopt : std::optional<ecs::Entity>(it->entity);
  };
  const std::optional<ecs::Entity> door = find(EntityType::ElectricDoor);
  const std::optional<ecs::Entity> power_switch = find(EntityType::ElectricSwitch);
  ASSERT_TRUE(door && power_switch);
  // Whether every part but the battery (and the switch, itself off) is
  // powered or, with `on` false, unpowered; and the door closed while on.
  const auto settled = [&](bool on) {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    for (const Part& p : parts) {
      const ElectricalComponent& part = *w.get<ElectricalComponent>(p.entity);
      if (!on && (p.kind == EntityType::Battery || p.kind == EntityType::ElectricSwitch)) continue;
      if (part.overload.value || modules::electricity::is_powered(part) != on) return false;
    }
    return w.get<modules::interaction::DoorComponent>(*door)->is_opened.value != on;
  };
  for (int i = 0; i < 40 && !settled(true); ++i) tick_once();
  ASSERT_TRUE(settled(true)) << "every part powered, nothing overloaded, the door closed";

  {
    // As the switch's interaction does.
    std::lock_guard lock(game_->world->lock);
    auto* part = game_->world->world.get_mut<ElectricalComponent>(*power_switch);
    part->enabled.set(false);
    part->state_changed = true;
  }
  for (int i = 0; i < 40 && !settled(false); ++i) tick_once();
  EXPECT_TRUE(settled(false)) << "switched off: nothing past the switch powered, the door open";
}

// A scriptable entity beside a player runs its script through the real game
// loop: its "init" sets a timeout, on which it says a long chat line (the
// whole text reaches the player), steps one unit to the east (the player sees
// it move, still within reach), shows an image and becomes interactable; the player's press
// calls its interaction hook, which ends in a number: the call fails with
// "Can't execute: <id>".
TEST_F(InteractionFlow, AScriptedEntitySpeaksMovesAndShowsAnImageOnATimeout) {
  velmoran::testing::MemoryLogCapture log;
  auto watcher = enter("script-watcher");
  ASSERT_TRUE(watcher->id);
  const std::vector<Player*> only{watcher.get()};
  const Vec2 at = position_of(watcher->entity);
  const std::string line = "A line of several hundred characters, " + std::string(300, 'x') + " spoken whole.";
  const std::string source = R"(
fn init() {
  this.engine.register_timeout(entity, "speak", 0.3);
}
fn speak() {
  let e = this.entity;
  this.engine.broadcast_chat_message(e, ")" + line + R"(");
  let p = this.engine.get_entity_position(e);
  this.engine.set_entity_position(e, #{x: p.x + 1.0, y: p.y});
  this.engine.set_entity_image(e, "statue.png", 2, "objects");
  this.engine.set_entity_interactable(e, true);
}
fn on_interact_event(player) {
  42
}
)";
  ecs::Entity statue;
  {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    statue = entities::create_entity_of_type(entities::EntityType::ScriptableEntity, w, "entities.scriptableentity");
    w.get_mut<TransformComponent>(statue)->position.set({at.x + 1.0f, at.y});
    // Its text is read when the registration runs, at the start of the next tick.
    w.get_mut<modules::script::ScriptComponent>(statue)->script = source;
  }
  const std::uint64_t statue_id = id_of(statue);
  auto said = [&] {
    const auto lines = all_of<protos::ChatMessage>(watcher->heard);
    return std::any_of(lines.begin(), lines.end(), [&](const auto& m) { return m.id == statue_id; });
  };
  run(only, 2);
  EXPECT_FALSE(said()) << "nothing is said before the timeout";
  ASSERT_TRUE(run_until(only, said)) << log.text();
  for (const auto& m : all_of<protos::ChatMessage>(watcher->heard)) {
    if (m.id == statue_id) {
      EXPECT_EQ(m.message, line);
    }
  }

  EXPECT_FLOAT_EQ(position_of(statue).x, at.x + 2.0f);
  auto moved = [&] {
    for (const auto& t : component_about<protos::TransformComponentRepl>(watcher->heard, statue_id)) {
      if (t.position.size() == 2 && std::abs(t.position[0] - (at.x + 2.0f)) < 1e-4f) return true;
    }
    return false;
  };
  auto imaged = [&] {
    for (const auto& image : component_about<protos::ImageComponentRepl>(watcher->heard, statue_id)) {
      if (image.image && image.image->value == "statue.png" && image.layer && image.layer->value == "objects" &&
          image.scale_x && image.scale_x->value == 2.0f && image.scale_y && image.scale_y->value == 2.0f) {
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(run_until(only, [&] { return moved() && imaged(); })) << "the watcher sees it move and its image";

  ASSERT_TRUE(run_until(only, [&] { return offered(*watcher, statue_id, 14); })) << "offered once interactable";
  std::uint64_t script_id = 0;
  {
    std::lock_guard lock(game_->world->lock);
    script_id = game_->world->world.get<modules::script::ScriptComponent>(statue)->script_id.value_or(0);
  }
  ASSERT_NE(script_id, 0u);
  send(*watcher, protos::InputInteract{});
  const std::string failure = "Can't execute script: Can't execute: " + std::to_string(script_id);
  EXPECT_TRUE(run_until(only, [&] { return log.contains(failure); })) << log.text();
}

}  // namespace
}  // namespace velmoran::server

// Actions from a vehicle seat as game clients see them: three bots start on
// one spawn point beside a motorcycle. One gets into its Free seat, the
// other into its ShootForward seat, and the third stands beside the first.
// The passenger in the Free seat punches the one beside it bare-handed (its
// health falls) and sprays; the rider in the ShootForward seat shoots its
// bow (the attack is announced and an arrow is used up).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "entities/kinds.h"
#include "modules/inventory/item_kinds.h"
#include "modules/network/protos/craft.msg.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/transport/components.h"
#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot {
namespace {

using namespace e2e;
namespace item = inventory::item;
using modules::transport::TransportSeatMode;

// The map's one spawn point at (87.04, 35.84) and a motorcycle three tiles
// east of it; the bow, its arrows and the extinguisher are crafted from nothing.
class BotEndToEndSeatActions : public BotEndToEndOneSpawnPoint {
 protected:
  std::string override_settings() const override {
    return R"({"spawning": {"search_free_position": false},
               "craft": {"bow": {"items": [], "count": 1}, "arrow": {"items": [], "count": 5},
                         "extinguisher": {"items": [], "count": 1}}})";
  }
  void prepare_folder() override {
    BotEndToEndOneSpawnPoint::prepare_folder();
    add_map_objects(R"(<object id="901" name="test motorcycle" class="motorcycle" x="9088" y="9216"><point/></object>)");
  }

  // Crafts `count` of `kind` from nothing; its slot once the bot's inventory shows it.
  static std::optional<std::size_t> craft(BotFleet& bots, int bot, inventory::ItemType kind, std::int32_t count) {
    protos::InputCraftRequest request;
    request.id = kind;
    request.item_type = kind;
    request.count = 1;
    bots.send(bot, bots.session(bot).codec().encode_frame(request));
    const InventoryView& held = bots.session(bot).inventory();
    std::optional<std::size_t> slot;
    bots.run_until([&] {
      for (std::size_t i = 0; i < held.grid.size() && !slot; ++i) {
        if (held.grid[i].type == kind && held.grid[i].count == count) slot = i;
      }
      return slot.has_value();
    }, 10s);
    return slot;
  }
  // Makes `slot` the active one.
  static bool select(BotFleet& bots, int bot, std::size_t slot) {
    protos::InputSelectInventoryMessage message;
    message.index = static_cast<std::int32_t>(slot);
    bots.send(bot, bots.session(bot).codec().encode_frame(message));
    const InventoryView& held = bots.session(bot).inventory();
    return bots.run_until([&] { return held.active_index == static_cast<std::int32_t>(slot); }, 10s);
  }
};

// What one bot sees besides SeenWorld: the seats in view and the seat mode
// each character sits in, and the notices of actions.
struct SeenSeats {
  std::map<std::uint64_t, std::pair<float, float>> seats;
  std::map<std::uint64_t, std::uint32_t> transport;  // by character id
  std::vector<protos::RPCPlayerStartSpraying> sprays;
  std::vector<protos::RPCPlayerStopSpraying> stops;

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    auto components = [&](std::uint64_t id, const auto& elements, bool seat) {
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        if (const auto* t = component.as<protos::TransformComponentRepl>(); seat && t && t->position.size() == 2) {
          seats[id] = {t->position[0], t->position[1]};
        }
        if (const auto* c = component.as<protos::CharacterComponentRepl>(); c && c->transport) {
          transport[id] = c->transport->value;
        }
      }
    };
    if (const auto* add = m.as<protos::ReplicateAdd>()) {
      components(add->id, add->messages, add->type == entities::entity_type_code(entities::EntityType::TransportSeat));
    }
    if (const auto* update = m.as<protos::ReplicateUpdate>()) {
      components(update->id, update->messages, seats.contains(update->id));
    }
    if (const auto* spray = m.as<protos::RPCPlayerStartSpraying>()) sprays.push_back(*spray);
    if (const auto* stop = m.as<protos::RPCPlayerStopSpraying>()) stops.push_back(*stop);
  }
};

// Steers bot `bot` (its player `me` as `seen` shows it) to `to`; true once
// within 0.25 of it. The bot then stands.
bool walk_to(BotFleet& bots, int bot, const SeenWorld& seen, std::uint64_t me, std::pair<float, float> to) {
  const bool there = bots.run_until([&] {
    if (!seen.at.contains(me)) return false;
    const auto [x, y] = seen.at.at(me);
    const float gap = std::hypot(to.first - x, to.second - y);
    if (gap <= 0.25f) return true;
    bots.session(bot).steer(BotSteering{.move = {(to.first - x) / gap, (to.second - y) / gap}});
    return false;
  }, 30s);
  bots.session(bot).steer(BotSteering{});
  return there;
}

TEST_F(BotEndToEndSeatActions, AFreeSeatPassengerPunchesAndSpraysAndAShootForwardRiderShoots) {
  BotFleet bots = fleet();
  const protos::FrameCodec codec(settings_.frame_mask);
  const int passenger = bots.add(identity(0), 81, "127.0.0.1");
  const int shooter = bots.add(identity(1), 82, "127.0.0.2");
  const int target = bots.add(identity(2), 83, "127.0.0.3");
  std::map<int, SeenWorld> seen;
  SeenSeats seats;         // as the passenger sees them
  SeenSeats by_target;     // the notices the one beside the passenger gets
  SeenSeats by_shooter;    // the shooter's own view, for the failure messages
  bots.session(passenger).on_message = [&](const AnyMessage& m) {
    seen[passenger].see(m, codec);
    seats.see(m, codec);
  };
  bots.session(shooter).on_message = [&](const AnyMessage& m) {
    seen[shooter].see(m, codec);
    by_shooter.see(m, codec);
  };
  bots.session(target).on_message = [&](const AnyMessage& m) {
    seen[target].see(m, codec);
    by_target.see(m, codec);
  };
  std::map<int, std::uint64_t> id;
  for (int bot : {passenger, shooter, target}) bots.session(bot).steer(BotSteering{});
  ASSERT_TRUE(bots.run_until([&] {
    for (int bot : {passenger, shooter, target}) {
      if (!bots.session(bot).spawned() || bots.session(bot).inventory().grid.size() != 45) return false;
      id[bot] = bots.session(bot).own_id().value_or(0);
      if (!seen[bot].at.contains(id[bot])) return false;
    }
    return true;
  }, 30s)) << log();

  // The two seats of the test motorcycle (near (90.88, 35.84): the map's y
  // axis runs the other way): the Free one
  // lies west of the ShootForward one.
  std::vector<std::uint64_t> bike_seats;
  ASSERT_TRUE(bots.run_until([&] {
    bike_seats.clear();
    for (const auto& [seat_id, at] : seats.seats) {
      if (std::hypot(at.first - 90.88f, at.second - 35.84f) < 1.0f) bike_seats.push_back(seat_id);
    }
    return bike_seats.size() == 2;
  }, 10s)) << [&] {
    std::string where;
    for (const auto& [seat_id, at] : seats.seats) where += std::to_string(at.first) + "," + std::to_string(at.second) + " ";
    return where;
  }() << "\n" << log();
  const bool first_is_free = seats.seats.at(bike_seats[0]).first < seats.seats.at(bike_seats[1]).first;
  const std::uint64_t free_seat = first_is_free ? bike_seats[0] : bike_seats[1];
  const std::uint64_t shoot_seat = first_is_free ? bike_seats[1] : bike_seats[0];

  // The three start on one point and the physics parts them along the lane
  // from the spawn point to the motorcycle. The shooter and the third step
  // straight south off that lane, each to a row of its own, so that the
  // passenger's walk east pushes neither of them into the motorcycle: once
  // pushed it slides on, far enough to take its seats out of reach of the
  // places the bots walk to.
  const std::map<int, float> off_lane{{shooter, 34.6f}, {target, 33.4f}};
  for (const auto& [bot, row] : off_lane) {
    ASSERT_TRUE(walk_to(bots, bot, seen[bot], id[bot], {seen[bot].at.at(id[bot]).first, row})) << log();
  }

  // The passenger's extinguisher; the shooter's bow and arrows, the bow in hand.
  const std::optional<std::size_t> extinguisher = craft(bots, passenger, item::Extinguisher, 1);
  ASSERT_TRUE(extinguisher) << log();
  const std::optional<std::size_t> bow = craft(bots, shooter, item::Bow, 1);
  const std::optional<std::size_t> arrows = craft(bots, shooter, item::Arrow, 5);
  ASSERT_TRUE(bow && arrows) << log();
  ASSERT_TRUE(select(bots, shooter, *bow));
  // An empty hand for the punches.
  ASSERT_TRUE(select(bots, passenger, *extinguisher == 0 ? 1 : 0));

  // West of the motorcycle the Free seat is the nearest; once it is taken the
  // ShootForward one is all that is offered. The bot walks to the place
  // beside the Free seat where the motorcycle stands now, and presses once
  // the server offers it the seat.
  auto get_in = [&](int bot, TransportSeatMode mode, std::uint64_t seat) {
    const auto [fx, fy] = seats.seats.at(free_seat);
    if (!walk_to(bots, bot, seen[bot], id[bot], {fx - 0.9f, fy})) return false;
    const auto& offered = bots.session(bot).notices().interact_targets;
    if (!bots.run_until([&] { return !offered.empty() && offered.back().target == seat; }, 10s)) return false;
    for (int press = 0; press < 3; ++press) {
      bots.send(bot, bots.session(bot).interact());
      if (bots.run_until([&] { return seats.transport[id[bot]] != 0; }, 3s)) break;
    }
    return seats.transport[id[bot]] == static_cast<std::uint32_t>(mode);
  };
  // Where the bot stands, what the server offers it and where the seats are.
  auto situation = [&](int bot, const SeenSeats& own) {
    auto place = [&](std::uint64_t entity) {
      if (!seen[bot].at.contains(entity)) return std::string("out of view");
      const auto [x, y] = seen[bot].at.at(entity);
      return std::to_string(x) + "," + std::to_string(y);
    };
    std::string text = "transport " + std::to_string(seats.transport[id[bot]]) + " (in its own view " +
                       (own.transport.contains(id[bot]) ? std::to_string(own.transport.at(id[bot])) : "none") +
                       "), at " + place(id[bot]);
    const auto& offered = bots.session(bot).notices().interact_targets;
    if (offered.empty() || !offered.back().target) {
      text += ", offered nothing";
    } else {
      text += ", offered " + std::to_string(*offered.back().target) + " at " + place(*offered.back().target) +
              " label " + std::to_string(offered.back().label);
    }
    for (const auto& [name, seat] : {std::pair{"Free", free_seat}, std::pair{"ShootForward", shoot_seat}}) {
      const auto [x, y] = seats.seats.at(seat);
      text += std::string(", ") + name + " seat " + std::to_string(seat) + " at " + std::to_string(x) + "," +
              std::to_string(y);
    }
    return text;
  };
  ASSERT_TRUE(get_in(passenger, TransportSeatMode::Free, free_seat)) << situation(passenger, seats) << "\n" << log();
  ASSERT_TRUE(get_in(shooter, TransportSeatMode::ShootForward, shoot_seat)) << situation(shooter, by_shooter) << "\n"
                                                                             << log();

  // The third stands at arm's length west of the passenger, who looks at it
  // and holds the button: bare-handed blows from the seat lower its health.
  // The blows push it away: it keeps stepping back to its place. The bots
  // that walked up to the motorcycle may have shoved it, and it slides on for
  // a while (its steps may nudge it too): both the place and the look follow
  // where the passenger sits now. 1.2 from the passenger's centre the third
  // is well inside the reach of a bare hand and leaves room before the
  // motorcycle's west end.
  const auto place_of = [&](int bot, std::uint64_t entity) { return seen[bot].at.at(entity); };
  const auto arm_of = [&] {
    const auto [px, py] = place_of(passenger, id[passenger]);
    return std::pair<float, float>{px - 1.2f, py};
  };
  // West along its row, then back into the lane: it comes up from the west,
  // the way the blows push it.
  ASSERT_TRUE(walk_to(bots, target, seen[target], id[target],
                      {std::min(place_of(target, id[target]).first, arm_of().first), place_of(target, id[target]).second}))
      << log();
  ASSERT_TRUE(walk_to(bots, target, seen[target], id[target],
                      {place_of(target, id[target]).first, place_of(passenger, id[passenger]).second}))
      << log();
  ASSERT_TRUE(walk_to(bots, target, seen[target], id[target], arm_of())) << log();
  ASSERT_TRUE(bots.run_until([&] {
    const auto& me = seen[passenger].at;
    if (!me.contains(id[target]) || !me.contains(id[passenger]) || !seen[target].at.contains(id[target])) return false;
    const auto [px, py] = me.at(id[passenger]);
    const auto [tx, ty] = me.at(id[target]);
    bots.session(passenger).steer(BotSteering{.look = {tx - px, ty - py}, .primary_action = true});
    const auto arm = arm_of();
    const auto [sx, sy] = seen[target].at.at(id[target]);
    const float gap = std::hypot(arm.first - sx, arm.second - sy);
    BotSteering back;
    if (gap > 0.15f) back.move = {(arm.first - sx) / gap, (arm.second - sy) / gap};
    bots.session(target).steer(back);
    const auto& health = seen[target].health;
    return health.contains(id[target]) && health.at(id[target]) < 100.0f;
  }, 20s)) << [&] {
    auto place = [&](std::uint64_t entity) {
      if (!seen[passenger].at.contains(entity)) return std::string("out of view");
      const auto [x, y] = seen[passenger].at.at(entity);
      return std::to_string(x) + "," + std::to_string(y);
    };
    return "passenger at " + place(id[passenger]) + ", the one beside it at " + place(id[target]);
  }() << ", attacks seen " << seen[target].attacks.size() << "\n" << log();
  const auto& attacks = seen[target].attacks;
  EXPECT_TRUE(std::any_of(attacks.begin(), attacks.end(),
                          [&](const protos::RPCPlayerAttack& a) { return a.id == id[passenger] && a.item_type == 0; }));

  // Then it sprays while it holds the button, and stops once it lets go.
  bots.session(target).steer(BotSteering{});
  bots.session(passenger).steer(BotSteering{.look = {-1.0f, 0.0f}});
  bots.run_until([] { return false; }, 600ms);
  ASSERT_TRUE(select(bots, passenger, *extinguisher));
  bots.session(passenger).steer(BotSteering{.look = {-1.0f, 0.0f}, .primary_action = true});
  const auto sprayed_by_passenger = [&] {
    return std::count_if(by_target.sprays.begin(), by_target.sprays.end(),
                         [&](const auto& s) { return s.id == id[passenger]; });
  };
  ASSERT_TRUE(bots.run_until([&] { return sprayed_by_passenger() >= 3; }, 10s)) << log();
  bots.session(passenger).steer(BotSteering{.look = {-1.0f, 0.0f}});
  ASSERT_TRUE(bots.run_until([&] {
    return std::any_of(by_target.stops.begin(), by_target.stops.end(),
                       [&](const auto& s) { return s.id == id[passenger]; });
  }, 10s)) << log();

  // The rider in the ShootForward seat draws its bow: the viewers are told,
  // and an arrow is used up with the shot.
  const InventoryView& quiver = bots.session(shooter).inventory();
  const std::int32_t arrows_before = quiver.grid[*arrows].count;
  bots.session(shooter).steer(BotSteering{.primary_action = true});
  ASSERT_TRUE(bots.run_until([&] { return quiver.grid[*arrows].count < arrows_before; }, 10s)) << log();
  bots.session(shooter).steer(BotSteering{});
  EXPECT_TRUE(std::any_of(attacks.begin(), attacks.end(), [&](const protos::RPCPlayerAttack& a) {
    return a.id == id[shooter] && a.item_type == item::Bow;
  }));
  EXPECT_EQ(seats.transport[id[shooter]], static_cast<std::uint32_t>(TransportSeatMode::ShootForward))
      << "still seated";
  for (int bot : {passenger, shooter, target}) {
    EXPECT_FALSE(bots.result(bot).error.has_value()) << *bots.result(bot).error;
  }
}

}  // namespace
}  // namespace velmoran::bot

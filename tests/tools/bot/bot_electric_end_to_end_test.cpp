// A circuit as a player finds it: a battery beside an electric door powers
// it, and the door stays closed; a second electric door on its own has no
// power and stands open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot::electric_cases {
namespace {

using namespace e2e;
using entities::EntityType;

// Tile centres north of the spawn point, off the test lanes: the battery and
// the powered door share an edge, the lone door stands three tiles east.
constexpr std::pair<float, float> kPoweredDoorAt{86.4f, 39.04f};
constexpr std::pair<float, float> kLoneDoorAt{90.24f, 39.04f};

class BotEndToEndElectric : public BotEndToEndOneSpawnPoint {
 protected:
  void prepare_folder() override {
    BotEndToEndOneSpawnPoint::prepare_folder();
    add_map_objects(
        R"(<object id="911" name="test battery" class="battery" x="8512" y="8896"><point/></object>)"
        R"(<object id="912" name="test powered door" class="electricdoor" x="8640" y="8896"><point/></object>)"
        R"(<object id="913" name="test lone door" class="electricdoor" x="9024" y="8896"><point/></object>)");
  }
};

// The kinds a bot was told of, and the doors' and parts' states.
struct SeenParts {
  std::map<std::uint64_t, EntityType> kind;
  std::map<std::uint64_t, bool> door_open;
  std::map<std::uint64_t, bool> energized;

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    auto components = [&](std::uint64_t id, const auto& elements) {
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        if (const auto* door = component.as<protos::DoorComponentRepl>(); door && door->is_opened) {
          door_open[id] = door->is_opened->value;
        }
        if (const auto* part = component.as<protos::ElectricalComponentRepl>(); part && part->energized) {
          energized[id] = part->energized->value;
        }
      }
    };
    if (const auto* add = m.as<protos::ReplicateAdd>()) {
      if (const auto type = entities::entity_type_from_u16(static_cast<std::uint16_t>(add->type))) kind[add->id] = *type;
      components(add->id, add->messages);
    }
    if (const auto* update = m.as<protos::ReplicateUpdate>()) components(update->id, update->messages);
  }
  std::optional<std::uint64_t> at(EntityType type, const SeenWorld& seen, std::pair<float, float> where) const {
    for (const auto& [id, k] : kind) {
      if (k != type || !seen.at.contains(id)) continue;
      const auto [x, y] = seen.at.at(id);
      if (std::hypot(x - where.first, y - where.second) < 0.1f) return id;
    }
    return std::nullopt;
  }
};

TEST_F(BotEndToEndElectric, ABotSeesAPoweredElectricDoorClosedAndALoneOneOpen) {
  BotFleet bots = fleet();
  const int bot = bots.add(identity(0), 93, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenWorld seen;
  SeenParts parts;
  bots.session(bot).on_message = [&](const AnyMessage& m) {
    seen.see(m, codec);
    parts.see(m, codec);
  };
  bots.session(bot).steer(BotSteering{});
  std::optional<std::uint64_t> powered;
  std::optional<std::uint64_t> lone;
  // The lone door opening shows that the electricity has run over both.
  ASSERT_TRUE(bots.run_until([&] {
    if (!bots.session(bot).spawned()) return false;
    powered = parts.at(EntityType::ElectricDoor, seen, kPoweredDoorAt);
    lone = parts.at(EntityType::ElectricDoor, seen, kLoneDoorAt);
    return powered && lone && parts.door_open.contains(*lone) && parts.door_open.at(*lone) &&
           parts.energized.contains(*powered) && parts.energized.at(*powered);
  }, 60s)) << log();
  ASSERT_TRUE(parts.door_open.contains(*powered)) << log();
  EXPECT_FALSE(parts.door_open.at(*powered)) << "closed while powered";
  EXPECT_FALSE(parts.energized.contains(*lone) && parts.energized.at(*lone));
}

}  // namespace
}  // namespace velmoran::bot::electric_cases

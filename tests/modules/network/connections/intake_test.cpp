// Taking new clients in: the start-up frames, the spectator, the counters and
// the end of the new-connection channel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "support/memory_log_capture.h"
#include "modules/network/connections/connections_fixture.h"
#include "modules/network/map_data_patch.h"
#include "modules/network/mmdb_writer.h"

namespace velmoran::modules::network::testing {
namespace intake_cases {

using velmoran::testing::MemoryLogCapture;
using ConfigType = protos::ConfigurationFile_ConfigType;

// Derives the text from the enum's number, so each type gets different content and a test can
// compute what it expects without storing it. A file sent under the wrong type therefore fails the
// comparison.
std::string test_content(ConfigType type) { return std::string("deflated-") + std::to_string(int(type)); }

// Fills the file slots in the order of this list, and the start-up test expects the frames in the
// same order. Reordering the list here means changing `kinds` in that test as well.
void insert_test_content(ecs::World& world) {
  StartupContent content;
  std::size_t i = 0;
  for (ConfigType type : {ConfigType::ENTITIES, ConfigType::ITEMS, ConfigType::BUILD, ConfigType::CRAFT,
                          ConfigType::UNLOCKED, ConfigType::SHOP, ConfigType::SKIN, ConfigType::WEAPON_SKIN,
                          ConfigType::LOCALKIT}) {
    // The slot comes from the running index and not from the enum value, so the types need not be
    // numbered consecutively. `files` must have room for all nine.
    content.files[i++] = {static_cast<std::int32_t>(type), "test", test_content(type)};
  }
  world.insert_resource(std::move(content));
}

// The frames a client received, decoded.
std::vector<protos::AnyMessage> decoded(ConnectionsFixture& f, TestClient& client) {
  std::vector<protos::AnyMessage> out;
  for (const WsMessage& m : client.take_sent()) {
    // EXPECT and not ASSERT, because an ASSERT macro returns without a value and so cannot stand
    // in a function that returns a vector. A frame of the wrong kind is reported and then still
    // decoded.
    EXPECT_EQ(m.kind, WsMessage::Kind::Binary);
    out.push_back(f.decode(m));
  }
  return out;
}

// Gives each test a world with known start-up resources. They are all inserted before `set_up()`
// runs, and no client connects until the test body does so.
class NetworkConnectionsIntake : public ::testing::Test {
 protected:
  NetworkConnectionsIntake() {
    insert_test_content(f.world);
    f.world.insert_resource(gamemode::GameModeResource{gamemode::GameMode::Pvp});
    serverstate::ServerStateResource state;
    state.state = "maintenance at noon";
    f.world.insert_resource(std::move(state));
    minimap::MapDataHolder map;
    map.tile_width = 100;
    map.tile_height = 100;
    map.width = 64;
    map.height = 32;
    // One map entry with id 7 and type 5. The fractions matter: the patch must carry 12 and -3,
    // which tells truncation towards zero from rounding (13, -4) and, for y, from flooring (-4).
    map.entries[7] = {12.9f, -3.7f, 5};
    f.world.insert_resource(std::move(map));
    f.set_up();
  }
  ConnectionsFixture f;
};

// Follows one admission from the frames on the wire to the state left in the world. The 14 frames
// are nine files, then game mode, server state, integrity request, map data and map patch, each
// checked at its fixed index.
TEST_F(NetworkConnectionsIntake, StartUpFramesComeInOrder) {
  TestClient client = f.connect();
  // The reader is registered before the tick, so the event written while the client is admitted
  // falls within what it reads later.
  const ecs::ReaderId connected = f.world.fetch_mut<ecs::EventChannel<ConnectedEvent>>().register_reader();
  f.tick();
  const auto frames = decoded(f, client);
  // An ASSERT, because the code below indexes up to 13 and would read past the end of a shorter
  // vector.
  ASSERT_EQ(frames.size(), 14u);

  const ConfigType kinds[] = {ConfigType::ENTITIES, ConfigType::ITEMS,    ConfigType::BUILD,
                              ConfigType::CRAFT,    ConfigType::UNLOCKED, ConfigType::SHOP,
                              ConfigType::SKIN,     ConfigType::WEAPON_SKIN, ConfigType::LOCALKIT};
  for (std::size_t i = 0; i < 9; ++i) {
    const auto* file = frames[i].as<protos::ConfigurationFile>();
    ASSERT_NE(file, nullptr) << i;
    EXPECT_EQ(file->configType, kinds[i]) << i;
    EXPECT_EQ(std::string(file->data.begin(), file->data.end()), test_content(kinds[i])) << i;
  }
  ASSERT_NE(frames[9].as<protos::ServerGameMode>(), nullptr);
  EXPECT_EQ(frames[9].as<protos::ServerGameMode>()->mode, 3u);
  ASSERT_NE(frames[10].as<protos::ServerState>(), nullptr);
  EXPECT_EQ(frames[10].as<protos::ServerState>()->message, "maintenance at noon");
  const auto* integrity = frames[11].as<protos::IntegrityCheckRequest>();
  ASSERT_NE(integrity, nullptr);
  EXPECT_EQ(integrity->request.size(), 36u);
  // In the 36-character UUID text form, eight digits, a dash, four digits and another dash come
  // first, so index 14 holds the version digit.
  EXPECT_EQ(integrity->request[14], '4');  // version 4
  const auto* map = frames[12].as<protos::MapData>();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(std::tie(map->tile_width, map->tile_height, map->width, map->height),
            std::make_tuple(100, 100, 64, 32));
  const auto* patch = frames[13].as<protos::MapDataPatch>();
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->patchType, protos::MapDataPatch_PatchType::ADDED);
  EXPECT_EQ(patch->id, std::vector<std::uint64_t>{7});
  EXPECT_EQ(patch->x, std::vector<std::int32_t>{12});
  EXPECT_EQ(patch->y, std::vector<std::int32_t>{-3});
  EXPECT_EQ(patch->ty, std::vector<std::uint32_t>{5});

  const auto spectators = f.clients();
  ASSERT_EQ(spectators.size(), 1u);
  const ecs::Entity e = spectators[0];
  // The text sent to the client and the text stored on its entity must be the same one; generating
  // it twice would break this.
  EXPECT_EQ(f.network(e).integrity_request, integrity->request);
  EXPECT_EQ(f.world.get<entities::EntityTypeComponent>(e)->kind, entities::EntityType::Spectator);
  const auto events = f.world.fetch<ecs::EventChannel<ConnectedEvent>>().read(connected);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entity, e);
  EXPECT_EQ(events[0].id, f.world.get<id::IdComponent>(e)->id);
  EXPECT_EQ(f.info->client_count.load(), 1u);
}

// Admits two clients in one tick to show that nothing made for one leaks into the other: address,
// integrity request and id must each belong to the right entity.
TEST_F(NetworkConnectionsIntake, TwoClientsInOneTickEachGetTheirOwnSpectator) {
  TestClient first = f.connect(std::string("10.0.0.1"));
  TestClient second = f.connect(std::string("10.0.0.2"));
  // Set after both connects and before the tick. The expected stamps of 12.05 lie 0.05 past this
  // value, so they come from the tick that admits the clients and not from the moment of
  // connecting.
  f.world.fetch_mut<core::gameworld::Time>().total = 12.0;
  f.tick();
  const auto spectators = f.clients();
  ASSERT_EQ(spectators.size(), 2u);
  // Channel order: the first connection got the first entity.
  EXPECT_EQ(f.network(spectators[0]).connection->address, "10.0.0.1");
  EXPECT_EQ(f.network(spectators[1]).connection->address, "10.0.0.2");
  const auto a = decoded(f, first);
  const auto b = decoded(f, second);
  ASSERT_EQ(a.size(), 14u);
  ASSERT_EQ(b.size(), 14u);
  // Index 11 is the integrity request in the start-up order. The texts must differ between
  // clients, and the next two checks tie each one to its own entity.
  EXPECT_NE(a[11].as<protos::IntegrityCheckRequest>()->request, b[11].as<protos::IntegrityCheckRequest>()->request);
  EXPECT_EQ(f.network(spectators[0]).integrity_request, a[11].as<protos::IntegrityCheckRequest>()->request);
  EXPECT_EQ(f.network(spectators[1]).integrity_request, b[11].as<protos::IntegrityCheckRequest>()->request);
  EXPECT_NE(f.world.get<id::IdComponent>(spectators[0])->id, f.world.get<id::IdComponent>(spectators[1])->id);
  for (ecs::Entity e : spectators) {
    EXPECT_DOUBLE_EQ(f.network(e).connected_at, 12.05);
    EXPECT_DOUBLE_EQ(f.network(e).last_ping_time, 12.05);
  }
  EXPECT_EQ(f.info->client_count.load(), 2u);
}

// Covers both sources of the start position in one world: the first client arrives while no spawn
// point exists, the second after one has been added.
TEST_F(NetworkConnectionsIntake, SpectatorStartsAtTheSpawnPointOrNearFiveFive) {
  TestClient without = f.connect();
  f.tick();
  const Vec2 default_point = f.world.get<TransformComponent>(f.clients()[0])->position.get();
  EXPECT_EQ(default_point, (Vec2{5.0f, 5.0f}));  // free ground: the exact point is taken

  // The spawn point is built from three components: the marker, the transform that holds its
  // position and the entity type.
  const ecs::Entity spawn = f.world.create_entity();
  f.world.insert(spawn, entities::SpawnPointComponent{});
  f.world.insert(spawn, TransformComponent({120.0f, 80.0f}, 0.0f));
  f.world.insert(spawn, entities::EntityTypeComponent{entities::EntityType::SpawnPoint});
  TestClient with = f.connect();
  f.tick();
  // The first client is still connected, so the new spectator is at index 1. Its position must
  // equal the spawn point's exactly.
  EXPECT_EQ(f.world.get<TransformComponent>(f.clients()[1])->position.get(), (Vec2{120.0f, 80.0f}));
}

// Goes the whole way from a database file through the system's lookup to the component on the
// admitted entity, including addresses that give a partial location or none.
TEST_F(NetworkConnectionsIntake, TheSpectatorsAnalyticsContextCarriesItsGeoIpLocation) {
  namespace mmdb = ::velmoran::testing::mmdb;
  // The process id in the name keeps test processes that run at the same time from overwriting
  // each other's file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("velmoran_intake_" + std::to_string(::getpid()) + ".mmdb")).string();
  mmdb::write_file(path, mmdb::database({{{10, 0, 0, 7}, 32,
                                           mmdb::map({{"city", mmdb::names("Lyon")},
                                                      {"country", mmdb::names("France")},
                                                      {"subdivisions", mmdb::array({mmdb::names("Rhone")})}})},
                                          {{10, 0, 0, 8}, 32, mmdb::map({{"country", mmdb::names("Chile")}})}}));
  // The fixture's constructor has already set up a system without this database, so the
  // replacement has to go through `set_up()` again before clients are admitted.
  f.system = NetworkConnectionsSystem(path);
  f.set_up();
  // The file is gone before the first client is admitted, so the lookups below depend on what the
  // system opened or loaded by the end of `set_up()`, not on reading the path again.
  std::filesystem::remove(path);

  // An empty optional means that the field must stay unset. Each level is judged by itself: Chile
  // has a country but neither region nor city.
  struct Case {
    std::optional<std::string> address;
    std::optional<std::string> country, region, city;
  } cases[] = {
      {"10.0.0.7", "France", "Rhone", "Lyon"},
      {"10.0.0.8", "Chile", std::nullopt, std::nullopt},
      {"10.0.0.9", std::nullopt, std::nullopt, std::nullopt},  // no record
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto [e, client] = f.admitted(c.address);
    const auto* amplitude = f.world.get<accounts::AmplitudeComponent>(e);
    // The component must exist even for a client without an address; a missing location shows as
    // empty fields and not as a missing component.
    ASSERT_NE(amplitude, nullptr);
    EXPECT_EQ(amplitude->country, c.country) << c.address.value_or("none");
    EXPECT_EQ(amplitude->region, c.region) << c.address.value_or("none");
    EXPECT_EQ(amplitude->city, c.city) << c.address.value_or("none");
  }
}

// Ends the channel while a client is still connected, then runs two ticks: the first must signal
// and log, the second must do neither.
TEST_F(NetworkConnectionsIntake, ClosedNewConnectionChannelSignalsShutdownOnce) {
  auto [e, client] = f.admitted();
  f.new_connections.reset();
  MemoryLogCapture log;
  // The close is queued for the same tick that finds the channel ended. If that tick returned
  // early on the ended channel, the entity would still be alive afterwards.
  client.send(InboundEvent::close(""));
  f.tick();
  EXPECT_TRUE(f.shutdown.try_receive());
  EXPECT_FALSE(f.world.is_alive(e)) << "the rest of the run goes on";
  f.tick();
  EXPECT_FALSE(f.shutdown.try_receive()) << "one signal only";
  const std::string text = log.text();
  const std::string line = "Client handle channel disconnected. Shutting down";
  // Needed before the comparison below: if the line were absent, `find` and `rfind` would both
  // return npos and compare as equal.
  ASSERT_NE(text.find(line), std::string::npos);
  EXPECT_EQ(text.find(line), text.rfind(line)) << "logged once";
}

// Checks the float-to-integer conversion at values where a plain C++ cast has undefined behaviour,
// namely NaN and numbers outside the 32-bit range.
TEST(MapDataPatch, PositionsAreTruncatedAndSaturated) {
  minimap::MapDataHolder holder;
  // NaN becomes 0 and 3e10 becomes 2147483647, the largest 32-bit value. In the next entry -3e10
  // becomes the smallest one, and -0.9 loses its fraction and becomes 0.
  holder.entries[1] = {std::numeric_limits<float>::quiet_NaN(), 3e10f, 2};
  holder.entries[2] = {-3e10f, -0.9f, 65535};
  const protos::FrameCodec codec(kFrameMask);
  // Kept in a variable because `patch` points into it; a temporary would be destroyed before the
  // checks below.
  auto message = codec.decode_message(build_map_data_patch(holder, codec));
  const auto* patch = message.as<protos::MapDataPatch>();
  ASSERT_NE(patch, nullptr);
  ASSERT_EQ(patch->id.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // Picks the expectation by id and not by index, so the test does not depend on the order in
    // which the holder's entries are visited.
    const bool first = patch->id[i] == 1;
    EXPECT_EQ(patch->x[i], first ? 0 : std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(patch->y[i], first ? std::numeric_limits<std::int32_t>::max() : 0);
    EXPECT_EQ(patch->ty[i], first ? 2u : 65535u);
  }
  // An empty holder must still give a frame that decodes as a patch, with no ids in it.
  EXPECT_TRUE(codec.decode_message(build_map_data_patch({}, codec)).as<protos::MapDataPatch>()->id.empty());
}

}  // namespace intake_cases
}  // namespace velmoran::modules::network::testing

/*
 * Runs send passes over a small world and checks what lands in the clients' sinks. A test fills
 * one or more queues (a client's own messages, shared frames, messages addressed by id,
 * broadcasts), calls pass(), then drains the sinks and looks at what is left in the queues. Within
 * a pass, addressed messages move into the queue of the entity they name, queued messages leave in
 * batches, and broadcasts follow as single frames. The last part checks the choice of grid cells
 * for area broadcasts, first through whole passes and then directly with random positions.
 */
#include "modules/network/systems/network_send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <numeric>
#include <ostream>
#include <random>
#include <string>

#include "async_runtime/runtime.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/send/send_fixture.h"
#include "utils/thread_name.h"

namespace velmoran::modules::network {
namespace network_send_cases {

using ::testing::IsEmpty;
using send_testing::placed_at;
using send_testing::without_connection;
using send_testing::without_id;
using send_testing::Delivery;
using send_testing::SendWorld;
using send_testing::TestClient;
using send_testing::message_of_frame_size;
using send_testing::ping;
using send_testing::ping_time;

// --- Batching -------------------------------------------------------------

struct BatchCase {
  std::string name;
  // GoogleTest finds this overload by argument lookup and prints the case name in failures instead
  // of the raw bytes of the struct.
  friend void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::size_t> frames;                    // queued frame lengths, in order
  std::vector<std::vector<std::uint32_t>> batches;    // the sizes of each batch sent, in order
};

class BatchingTest : public ::testing::TestWithParam<BatchCase> {};

// The size check comes after a frame is added, so the frame that crosses 4096 still travels in
// that batch. With {4000, 97, 10} the sum reaches 4097 and the batch leaves, so 10 starts another;
// with {4000, 96, 10} the sum is exactly 4096, nothing leaves yet, and 10 joins.
TEST_P(BatchingTest, PacksQueuedFramesIntoBatchesOfJustOver4096Bytes) {
  const BatchCase& c = GetParam();
  SendWorld w;
  TestClient client = w.add_client();
  std::vector<Bytes> expected_frames;
  for (std::size_t len : c.frames) {
    AnyMessage m = message_of_frame_size(w.codec, len);
    // Encoded before the message is moved into the queue below; afterwards m must not be read.
    expected_frames.push_back(w.codec.encode_frame(m.type, *m.message));
    // The flush points depend on exact lengths, so a message of another size would make the
    // expected batches meaningless.
    ASSERT_EQ(expected_frames.back().size(), len) << "test message of the wanted frame length";
    w.queue(client, std::move(m));
  }

  w.pass();

  const std::vector<Delivery> got = w.received(client);
  // Must stop the test on a mismatch, because the loop indexes c.batches by the number of
  // deliveries.
  ASSERT_EQ(got.size(), c.batches.size());
  std::size_t next_frame = 0;
  for (std::size_t b = 0; b < got.size(); ++b) {
    SCOPED_TRACE("batch " + std::to_string(b));
    EXPECT_TRUE(got[b].packed) << "a lone frame travels in a batch too";
    EXPECT_EQ(got[b].sizes, c.batches[b]);
    // The size_t seed makes accumulate add in size_t rather than in the 32-bit type of the
    // elements.
    EXPECT_EQ(got[b].packed_bytes, std::accumulate(c.batches[b].begin(), c.batches[b].end(), std::size_t{0}));
    for (const Bytes& frame : got[b].frames) {
      ASSERT_LT(next_frame, expected_frames.size());
      EXPECT_EQ(frame, expected_frames[next_frame++]) << "frames travel whole, in queue order";
    }
  }
  // The loop only compares frames that arrived; this catches ones missing at the end.
  EXPECT_EQ(next_frame, expected_frames.size());
  EXPECT_THAT(w.network(client).outgoing, IsEmpty());
}

// 4096 is a threshold for flushing and not a maximum: in {50, 10000} the 50 alone does not flush,
// so the big frame joins it and the batch holds 10050 bytes. The lambda turns case names into test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Send, BatchingTest,
    ::testing::Values(
        BatchCase{"OneFrameOf100", {100}, {{100}}},
        BatchCase{"Exactly4096IsNoEarlyFlush", {4000, 96}, {{4000, 96}}},
        BatchCase{"Exactly4096ThenMoreStaysOneBatch", {4000, 96, 10}, {{4000, 96, 10}}},
        BatchCase{"4097FlushesWithTheCrossingFrame", {4000, 97}, {{4000, 97}}},
        BatchCase{"4097FlushesEarly", {4000, 97, 10}, {{4000, 97}, {10}}},
        BatchCase{"BigFrameBehindSmallOne", {50, 10000}, {{50, 10000}}},
        BatchCase{"SeveralBatches", {3000, 3000, 3000, 3000, 5}, {{3000, 3000}, {3000, 3000}, {5}}},
        BatchCase{"EmptyListSendsNothing", {}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(NetworkSendTest, EachClientGetsItsOwnMessagesInQueueOrderAndBuffersAreReused) {
  SendWorld w;
  TestClient a = w.add_client();
  TestClient b = w.add_client();
  // Repeating the tick shows that nothing carries over: a message left in a reused buffer would
  // raise the counts of the next round.
  for (int tick = 0; tick < 3; ++tick) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    w.queue(a, ping(1));
    w.queue(a, ping(2));
    w.queue(a, ping(3));
    w.queue(b, ping(40));
    w.pass();
    const std::vector<Delivery> got_a = w.received(a);
    const std::vector<Delivery> got_b = w.received(b);
    ASSERT_EQ(got_a.size(), 1u);
    ASSERT_EQ(got_b.size(), 1u);
    ASSERT_EQ(got_a[0].messages.size(), 3u);
    EXPECT_EQ(ping_time(got_a[0].messages[0]), 1);
    EXPECT_EQ(ping_time(got_a[0].messages[1]), 2);
    EXPECT_EQ(ping_time(got_a[0].messages[2]), 3);
    ASSERT_EQ(got_b[0].messages.size(), 1u);
    EXPECT_EQ(ping_time(got_b[0].messages[0]), 40);
  }
  EXPECT_TRUE(w.world.fetch<core::gameworld::PerfStatistics>().records.contains("NetworkSendSystem"));
}

// The connection tasks wait on their channels; a pass wakes each one it sent
// to once, after all its sends, on the runtime the connection names (or at
// once without one), and fills a frame handed back into the same storage.
TEST(NetworkSendTest, PassWakesEachWaitingConnectionOnceAfterItsSendsAndReusesHandedBackBuffers) {
  SendWorld w;
  TestClient a = w.add_client();
  TestClient b = w.add_client();
  RuntimeThread runtime = start_async_runtime();
  // Only a's connection names a runtime, so its wake must run on that runtime's worker; b's
  // callback runs without one.
  w.network(a).connection->outbound.runtime = runtime.handle;

  std::promise<std::string> woken_on;
  int wakes_a = 0;
  int wakes_b = 0;
  // False means there was nothing to receive yet and the callback is kept for later. Both
  // callbacks must be registered before the pass, or there would be no wake to count.
  ASSERT_FALSE(a.sink.wait_ready([&] {
    ++wakes_a;
    woken_on.set_value(current_thread_name());
  }));
  ASSERT_FALSE(b.sink.wait_ready([&] { ++wakes_b; }));
  // The first two frames make a batch of 6000 bytes and the third goes alone, so with the
  // broadcast a gets three deliveries but a single wake.
  for (int i = 0; i < 3; ++i) w.queue(a, message_of_frame_size(w.codec, 3000));
  w.broadcast(BroadcastToAll{}, ping(7));
  w.pass();

  auto on = woken_on.get_future();
  // The time limit turns a missing wake into a test failure instead of a hang.
  ASSERT_EQ(on.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(on.get(), kRuntimeWorkerName);
  // wakes_a is a plain int written on the runtime's worker, so the runtime is stopped before the
  // count is read.
  runtime.stop();
  EXPECT_EQ(wakes_a, 1) << "two batches and a broadcast, one wake";
  EXPECT_EQ(wakes_b, 1);
  EXPECT_EQ(w.received(a).size(), 3u);
  // This also drains b, so that the try_recv below picks up the next batch and not the broadcast.
  EXPECT_EQ(w.received(b).size(), 1u);

  // B's sink hands a written frame back: the next batch is built in its storage.
  w.queue(b, ping(1));
  w.pass();
  auto sent = b.sink.try_recv();
  ASSERT_TRUE(sent.has_item());
  // The address is taken before the item is moved back to the sink. Moving a vector keeps its
  // storage, so the same address later proves the reuse.
  const std::uint8_t* storage = sent.item->data.data();
  b.sink.give_back(std::move(*sent.item));
  w.queue(b, ping(2));
  w.pass();
  auto next = b.sink.try_recv();
  ASSERT_TRUE(next.has_item());
  EXPECT_EQ(next.item->data.data(), storage);
  const Delivery d = w.decode(next.item->data);
  ASSERT_EQ(d.messages.size(), 1u);
  EXPECT_EQ(ping_time(d.messages[0]), 2);
}

// Shared frames are encoded once (replication) and referenced by several
// clients; each reference leaves at the place in the queue where it was made.
TEST(NetworkSendTest, SharedFramesLeaveInTheirPlaceAmongQueuedMessagesAndAreEmptiedAfterThePass) {
  SendWorld w;
  auto& shared = w.world.insert_resource(SharedFrames{});
  TestClient a = w.add_client();
  TestClient b = w.add_client();
  // Appends one encoded frame and returns its offset and length. An offset stays valid when a
  // later append makes the vector reallocate, which a pointer would not. The first frame starts at
  // 0, the second at n1.
  const auto share = [&](std::int64_t time) {
    const Bytes frame = w.codec.encode_frame(*ping(time).as<protos::Ping>());
    const auto offset = static_cast<std::uint32_t>(shared.bytes.size());
    shared.bytes.insert(shared.bytes.end(), frame.begin(), frame.end());
    return std::pair{offset, static_cast<std::uint32_t>(frame.size())};
  };
  const auto [s1, n1] = share(100);
  const auto [s2, n2] = share(200);

  queue_shared_frame(w.network(a), s1, n1);  // ahead of every message
  w.queue(a, ping(1));
  w.queue(a, ping(2));
  queue_shared_frame(w.network(a), s2, n2);  // between the second and the third
  w.queue(a, ping(3));
  queue_shared_frame(w.network(a), s1, n1);  // behind every message
  queue_shared_frame(w.network(b), s2, n2);  // the same bytes for another client
  w.pass();

  const std::vector<Delivery> got_a = w.received(a);
  ASSERT_EQ(got_a.size(), 1u);
  std::vector<std::optional<std::int64_t>> times;
  for (const AnyMessage& m : got_a[0].messages) times.push_back(ping_time(m));
  // Frame 100 appears twice although its bytes are stored once: a client may refer to the same
  // range again, at another place in its queue.
  EXPECT_EQ(times, (std::vector<std::optional<std::int64_t>>{100, 1, 2, 200, 3, 100}));
  const std::vector<Delivery> got_b = w.received(b);
  ASSERT_EQ(got_b.size(), 1u);
  ASSERT_EQ(got_b[0].messages.size(), 1u);
  EXPECT_EQ(ping_time(got_b[0].messages[0]), 200);

  // References and bytes have to go together: an offset kept past the pass would point into
  // whatever the next one stores there.
  EXPECT_THAT(w.network(a).shared_outgoing, IsEmpty());
  EXPECT_THAT(shared.bytes, IsEmpty()) << "the frames of a pass are not kept for the next";
}

TEST(NetworkSendTest, ClientWithoutConnectionLosesItsQueueAndItsAddressedMessages) {
  SendWorld w;
  TestClient gone = w.add_client();
  TestClient other = w.add_client();
  w.network(gone).connection.reset();  // the transport ended
  w.queue(gone, ping(1));
  // It still has ten passes to wait, but the addressee exists, so it leaves this queue in the
  // first pass.
  w.world.fetch_mut<AddressedMessageQueue>().entries.push_back({gone.id, ping(2), 10});
  w.broadcast({BroadcastToAll{}}, ping(3));

  w.pass();

  EXPECT_THAT(w.network(gone).outgoing, IsEmpty()) << "the addressed message was moved there and dropped";
  EXPECT_THAT(w.world.fetch<AddressedMessageQueue>().entries, IsEmpty()) << "delivery ignores the connection";
  // Closed rather than an item: resetting the connection dropped the sending side, and nothing had
  // been put in the channel before that.
  EXPECT_EQ(gone.sink.try_recv().status, async::RecvStatus::Closed) << "nothing reached the old transport";
  const std::vector<Delivery> got = w.received(other);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(ping_time(got[0].messages.at(0)), 3);
}

// --- The id-addressed queue -----------------------------------------------

struct AddressedCase {
  std::string name;
  friend void PrintTo(const AddressedCase& c, std::ostream* os) { *os << c.name; }
  // Goes into the entry's passes_left. Each pass that does not find the addressee takes one off,
  // and the entry is dropped when none is left.
  std::int32_t passes = 0;
  int addressee_appears_before_pass = 0;  // 0: never
  bool addressee_dead = false;            // appears, but deleted
  int delivered_in_pass = 0;              // 0: never
  int dropped_in_pass = 0;                // 0: not dropped
};

class AddressedQueueTest : public ::testing::TestWithParam<AddressedCase> {};

TEST_P(AddressedQueueTest, WaitsForItsAddresseeForItsPasses) {
  const AddressedCase& c = GetParam();
  SendWorld w;
  w.world.fetch_mut<AddressedMessageQueue>().entries.push_back({777, ping(9), c.passes});
  std::optional<TestClient> client;
  // Runs past the longest wait of ten, so a second delivery or an entry that outlives its count
  // would show too.
  for (int pass = 1; pass <= 12; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    if (pass == c.addressee_appears_before_pass) {
      // Created without an id so that 777 can be registered by hand, before the pass that should
      // find it.
      client = w.add_client(without_id());
      client->id = 777;
      id::register_in_entity_table(w.world.fetch_mut<id::EntityTable>(), 777, client->entity);
      // The table still maps 777 to the deleted entity, so the lookup by id succeeds and only a
      // check that the entity is alive can tell it is gone.
      if (c.addressee_dead) {
        w.world.delete_entity(client->entity);
        w.world.maintain();
      }
    }
    w.pass();
    const auto& entries = w.world.fetch<AddressedMessageQueue>().entries;
    // received() empties the sink, so this is true just in the pass that delivers and not in those
    // after it.
    const bool delivered = client && !c.addressee_dead && !w.received(*client).empty();
    EXPECT_EQ(delivered, pass == c.delivered_in_pass);
    // For a wait of ten with no addressee, the entry is there after passes 1 to 9, with 9 down to
    // 1 left, and gone after pass 10.
    const bool waiting = c.delivered_in_pass ? pass < c.delivered_in_pass : pass < c.dropped_in_pass;
    ASSERT_EQ(entries.size(), waiting ? 1u : 0u);
    if (waiting) {
      EXPECT_EQ(entries[0].passes_left, c.passes - pass);
    }
  }
}

// A count of 1 still gives the message one lookup: it is tried in the first pass and dropped in
// that same pass. In the first case passes 1 to 3 leave 9, 8 and 7, and pass 4 delivers.
INSTANTIATE_TEST_SUITE_P(
    Send, AddressedQueueTest,
    ::testing::Values(AddressedCase{"FoundInTheFourthPass", 10, 4, false, 4, 0},
                      AddressedCase{"NeverFoundDroppedInTheTenth", 10, 0, false, 0, 10},
                      AddressedCase{"DeadAddresseeCountsAsMissing", 10, 2, true, 0, 10},
                      AddressedCase{"OnePassDroppedInTheFirst", 1, 0, false, 0, 1}),
    [](const auto& info) { return info.param.name; });

// A spectator that spawns this tick still holds its id in the table, while
// its connection has gone to the player's entity (made at the maintenance):
// a message for the id waits for that entity instead of being lost.
TEST(NetworkSendTest, AnAddressedMessageForAnEntityGoingThisTickWaitsForTheOneTakingItsId) {
  struct Case {
    const char* what;
    bool retired;
    bool deleted;
  };
  const Case cases[] = {{"retired spectator", true, false}, {"deleted this tick", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendWorld w;
    TestClient spectator = w.add_client(without_id());
    id::register_in_entity_table(w.world.fetch_mut<id::EntityTable>(), 777, spectator.entity);
    w.world.fetch_mut<AddressedMessageQueue>().entries.push_back({777, ping(9), 10});
    if (c.retired) w.network(spectator).retired = true;
    // No maintain() follows, so the deletion is still pending and the network component can be
    // read after the pass.
    if (c.deleted) w.world.delete_entity(spectator.entity);
    w.pass();
    EXPECT_THAT(w.network(spectator).outgoing, IsEmpty());
    ASSERT_EQ(w.world.fetch<AddressedMessageQueue>().entries.size(), 1u);

    TestClient player = w.add_client(without_id());
    // Points 777 at the player from now on, so the waiting entry resolves to the new entity in the
    // second pass.
    id::register_in_entity_table(w.world.fetch_mut<id::EntityTable>(), 777, player.entity);
    w.pass();
    const std::vector<Delivery> got = w.received(player);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(ping_time(got[0].messages.at(0)), 9);
    EXPECT_THAT(w.world.fetch<AddressedMessageQueue>().entries, IsEmpty());
  }
}

TEST(NetworkSendTest, KeptAddressedEntriesKeepTheirOrder) {
  SendWorld w;
  TestClient present = w.add_client();
  auto& entries = w.world.fetch_mut<AddressedMessageQueue>().entries;
  // Nobody has the ids 1 and 3. The middle entry is delivered and leaves, and the two around it
  // must close up without changing places.
  entries.push_back({1, ping(1), 5});
  entries.push_back({present.id, ping(2), 5});
  entries.push_back({3, ping(3), 5});
  w.pass();
  const auto& left = w.world.fetch<AddressedMessageQueue>().entries;
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].id, 1u);
  EXPECT_EQ(ping_time(left[0].message), 1);
  EXPECT_EQ(left[1].id, 3u);
  EXPECT_EQ(ping_time(left[1].message), 3);
  const std::vector<Delivery> got = w.received(present);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(ping_time(got[0].messages.at(0)), 2);
}

// --- Broadcasts -----------------------------------------------------------

TEST(NetworkSendTest, BroadcastToAllIsOneUnbatchedCopyPerConnectedClientAfterTheBatches) {
  SendWorld w;
  TestClient a = w.add_client();
  TestClient b = w.add_client();
  TestClient gone = w.add_client(without_connection());
  (void)gone;
  w.queue(a, ping(1));
  w.broadcast({BroadcastToAll{}}, ping(2));
  const Bytes expected = w.codec.encode_frame(*ping(2).as<protos::Ping>());

  w.pass();

  const std::vector<Delivery> got_a = w.received(a);
  ASSERT_EQ(got_a.size(), 2u);
  EXPECT_TRUE(got_a[0].packed) << "the tick's batch comes first";
  EXPECT_FALSE(got_a[1].packed);
  EXPECT_EQ(got_a[1].frames.at(0), expected);
  const std::vector<Delivery> got_b = w.received(b);
  // With an empty queue b gets no batch at all, just the broadcast.
  ASSERT_EQ(got_b.size(), 1u);
  EXPECT_EQ(got_b[0].frames.at(0), expected);
  EXPECT_THAT(w.world.fetch<NetworkBroadcastQueue>().items, IsEmpty());
}

TEST(NetworkSendTest, ViewersFrameGoesByteForByteToTheClientsThatSeeTheEntityOrJustLostSightOfIt) {
  SendWorld w;
  TestClient seer = w.add_client();
  TestClient lost_sight = w.add_client();  // the entity left its view in this tick
  TestClient blind = w.add_client();
  const ecs::Entity seen = w.world.create_entity();
  const ecs::Entity unseen = w.world.create_entity();
  w.network(seer).in_view.insert(seen);
  // The entity is only in the previous view here, so a send that looked at in_view alone would
  // miss this client.
  w.network(lost_sight).previous_in_view.insert(seen);
  const Bytes frame = {1, 2, 3, 4, 5};  // sent as given, never re-encoded
  w.broadcast_frame({BroadcastToViewers{seen}}, frame);
  w.broadcast_frame({BroadcastToViewers{unseen}}, frame);

  w.pass();

  for (TestClient* client : {&seer, &lost_sight}) {
    // Read straight from the sink, so the raw bytes are compared without passing through the
    // codec.
    auto item = client->sink.try_recv();
    ASSERT_TRUE(item.has_item());
    EXPECT_EQ(item.item->data, frame);
    EXPECT_FALSE(client->sink.try_recv().has_item()) << "nobody sees the other entity";
  }
  EXPECT_FALSE(blind.sink.try_recv().has_item());
}

TEST(NetworkSendTest, TeamBroadcastReachesTheLiveConnectedMembersOfThePlayersTeam) {
  SendWorld w;
  TestClient a = w.add_client();
  TestClient b = w.add_client();
  TestClient c = w.add_client();
  TestClient loner = w.add_client();
  TestClient unconnected = w.add_client(without_connection());
  TestClient outsider = w.add_client();

  // Without a team manager nobody is in a team.
  w.broadcast({BroadcastToTeam{a.entity}}, ping(1));
  w.pass();
  for (TestClient* t : {&a, &b, &c, &loner, &outsider}) EXPECT_THAT(w.received(*t), IsEmpty());

  teams::TeamManager teams;
  // The list mixes live members with an id that has no entity and a member without a connection;
  // those two must be skipped without stopping delivery to c, which comes after them.
  teams.members[7] = {b.id, a.id, 999 /* no entity */, unconnected.id, c.id};
  for (std::uint64_t id : teams.members[7]) teams.member_to_team[id] = 7;
  // The loner's team has no member list, so its broadcast reaches nobody, the loner included. The
  // outsider is in neither map.
  teams.member_to_team[loner.id] = 8;  // a team the manager does not know
  w.world.insert_resource(std::move(teams));

  w.broadcast({BroadcastToTeam{a.entity}}, ping(2));
  w.broadcast({BroadcastToTeam{loner.entity}}, ping(3));
  w.broadcast({BroadcastToTeam{outsider.entity}}, ping(4));
  w.pass();

  for (TestClient* t : {&a, &b, &c}) {
    const std::vector<Delivery> got = w.received(*t);
    // Exactly one delivery also shows that ping 1 was not kept from the pass without a team
    // manager.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(ping_time(got[0].messages.at(0)), 2) << "the player itself is served like any member";
  }
  EXPECT_THAT(w.received(loner), IsEmpty());
  EXPECT_THAT(w.received(outsider), IsEmpty());
}

// The cell range the area broadcasts would search if the point's cell and the
// radius alone chose it: ceil(p / c) plus or minus ceil(radius / c).
bool literal_cells_hold(const spatial::SpatialHash& hash, Vec2 point, float radius, Vec2 client) {
  const auto c = static_cast<float>(hash.cell_size());
  // The conversion saturates at the int32 limits, so the sums below are done in 64 bits, where cx
  // + r cannot overflow.
  const auto r = static_cast<std::int64_t>(spatial::saturating_ceil_i32(radius / c));
  const auto cx = static_cast<std::int64_t>(spatial::chunk_coordinate(point.x, hash.cell_size(), hash.width()));
  const auto cy = static_cast<std::int64_t>(spatial::chunk_coordinate(point.y, hash.cell_size(), hash.height()));
  const spatial::ChunkCoord at = hash.chunk_of(client);
  const auto x = static_cast<std::int64_t>(at.x);
  const auto y = static_cast<std::int64_t>(at.y);
  return x >= cx - r && x <= cx + r && y >= cy - r && y <= cy + r;
}

struct AreaCase {
  std::string name;
  friend void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }
  Vec2 point;
  float radius = 0.0f;
  Vec2 client;
  // Half of this is the client's reach: 24 gives 12.
  float viewport_width = 24.0f;
  bool receives = false;
  bool literal_cells_miss = false;  // the case guards the cell choice
};

class AreaBroadcastTest : public ::testing::TestWithParam<AreaCase> {};

// Reception depends on the distance being strictly below half the viewport width: 11.9 is under 12
// and receives, 12 does not. The broadcast's radius plays no part in that test, so a radius of 100
// does not help a client 13 away.
TEST_P(AreaBroadcastTest, ReachesClientsWithinHalfTheirViewportWidth) {
  const AreaCase& c = GetParam();
  SendWorld w;
  TestClient client = w.add_client(placed_at(c.client, c.viewport_width));
  // Checks the case itself: one marked as a miss must really lie outside the literal range, or it
  // would pass even if only those cells were searched.
  EXPECT_EQ(!literal_cells_hold(w.world.fetch<spatial::SpatialHash>(), c.point, c.radius, c.client),
            c.literal_cells_miss);
  w.broadcast({BroadcastToArea{c.radius, c.point.x, c.point.y}}, ping(5));

  w.pass();

  const std::vector<Delivery> got = w.received(client);
  ASSERT_EQ(got.size(), c.receives ? 1u : 0u);
  if (c.receives) {
    EXPECT_FALSE(got[0].packed);
    EXPECT_EQ(ping_time(got[0].messages.at(0)), 5);
  }
}

// Comparisons with NaN are false, so a distance computed from this is never below the reach.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// With cells 20 wide, the point at x 100.5 is in column 6 and radius 10 adds one column each way,
// giving 5 to 7. The client at 55 is in column 3, yet its distance of 45.5 is below half of 100,
// so the search has to go wider than the radius.
INSTANTIATE_TEST_SUITE_P(
    Send, AreaBroadcastTest,
    ::testing::Values(
        AreaCase{"RadiusZeroSameCell", {50, 50}, 0, {45, 50}, 24, true, false},
        AreaCase{"RadiusZeroNeighbourCellWithinHalfView", {20.5f, 30}, 0, {10, 30}, 24, true, true},
        AreaCase{"JustInsideACellBoundary", {40.01f, 45}, 0, {28.02f, 45}, 24, true, true},
        AreaCase{"BelowTheGridsFirstCell", {-5, -5}, 0, {3, 3}, 24, true, true},
        AreaCase{"WideViewportBeyondTheRadiusCells", {100.5f, 30}, 10, {55, 30}, 100, true, true},
        AreaCase{"Distance11_9Receives", {50, 50}, 30, {61.9f, 50}, 24, true, false},
        AreaCase{"Distance12DoesNot", {50, 50}, 30, {62, 50}, 24, false, false},
        AreaCase{"RadiusDoesNotGrantReception", {50, 50}, 100, {50, 63}, 24, false, false},
        AreaCase{"NaNPointNeverPasses", {kNaN, 10}, 100, {0, 10}, 24, false, false}),
    [](const auto& info) { return info.param.name; });

TEST(NetworkSendTest, AreaBroadcastSkipsClientsWithoutTransformConnectionOrLife) {
  SendWorld w;
  TestClient near = w.add_client(placed_at({50, 50}));
  TestClient unplaced = w.add_client();
  TestClient unconnected = w.add_client(without_connection(Vec2{50, 51}));
  TestClient dead = w.add_client(placed_at({51, 50}));
  w.world.delete_entity(dead.entity);
  w.world.maintain();  // still filed in the hash and the id table
  (void)unconnected;
  // The dead and the unconnected client are 1 away from the point, well within the radius, so
  // distance is not what keeps them out.
  w.broadcast({BroadcastToArea{20, 50, 50}}, ping(6));
  w.pass();
  EXPECT_EQ(w.received(near).size(), 1u);
  EXPECT_THAT(w.received(unplaced), IsEmpty());
  EXPECT_THAT(w.received(dead), IsEmpty());
}

// Every position closer than the reach (as the recipient test measures it) must
// lie in a searched cell, boundaries and rounding included.
TEST(AreaCellsTest, CoverEveryPositionWithinReach) {
  const spatial::SpatialHash hash = spatial::make_game_spatial_hash();
  // The fixed seed repeats the same sequence on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> cell(-2, 52);
  std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
  std::uniform_real_distribution<float> anywhere(-50.0f, 1050.0f);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  // Includes 20, exactly one cell, and 19.99 just below it, where a rounding error could change
  // the number of cells searched.
  const float reaches[] = {0.5f, 12.0f, 19.99f, 20.0f, 35.0f, 50.0f};
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    // Points and offsets piled up at cell boundaries, where rounding bites.
    const Vec2 point = i % 2 ? Vec2{20.0f * cell(rng) + jitter(rng), 20.0f * cell(rng) + jitter(rng)}
                             : Vec2{anywhere(rng), anywhere(rng)};
    const float reach = reaches[i % std::size(reaches)];
    // The offset is drawn from a square, so some clients fall outside the circle of the reach; the
    // next line drops them with the same strict comparison that decides reception.
    const Vec2 client = point + Vec2{unit(rng) * reach, unit(rng) * reach};
    if (!(distance(point, client) < reach)) continue;
    const CellRange range = area_cells(hash, point.x, point.y, reach);
    const spatial::ChunkCoord at = hash.chunk_of(client);
    ASSERT_TRUE(at.x >= range.first_column && at.x <= range.last_column && at.y >= range.first_row &&
                at.y <= range.last_row)
        << "point (" << point.x << ", " << point.y << ") reach " << reach << " client (" << client.x << ", "
        << client.y << ")";
    ++checked;
  }
  // Keeps the test from passing on almost no samples. A circle fills about 78 percent of its
  // square, so roughly 157000 of the 200000 draws should be checked.
  EXPECT_GT(checked, 100000);
}

}  // namespace network_send_cases
}  // namespace velmoran::modules::network

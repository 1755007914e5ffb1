// Messages longer than the game takes, end to end: whatever their framing,
// and before they have arrived whole, the client is kicked with
// "Message size exceeded" as for any frame over the game's limit.
#include <gtest/gtest.h>

#include "connection_flow.h"
#include "modules/network/client_connection.h"

namespace velmoran::server {
namespace oversized_message_test_cases {

using velmoran::testing::client_frame;

constexpr std::uint8_t kBinary = 2;
constexpr std::uint8_t kContinuation = 0;

WireBytes filler(std::size_t size) { return WireBytes(size, 0x5c); }

// 9 KiB sent as one message in `pieces` frames.
WireBytes fragmented(std::size_t pieces) {
  const std::size_t piece = 9 * 1024 / pieces;
  WireBytes wire;
  for (std::size_t i = 0; i < pieces; ++i) {
    const auto frame = client_frame(i == 0 ? kBinary : kContinuation, i + 1 == pieces, filler(piece));
    wire.insert(wire.end(), frame.begin(), frame.end());
  }
  return wire;
}

struct Case {
  std::string name;
  WireBytes wire;
};

TEST_F(ConnectionFlow, MessagesOverTheLimitAreKickedForTheirSizeBeforeTheyArriveWhole) {
  const std::vector<Case> cases = {
      {"a frame one byte over the game's limit",
       client_frame(kBinary, true, filler(modules::network::kMaxFrameBytes + 1))},
      {"9 KiB in one frame", client_frame(kBinary, true, filler(9 * 1024))},
      {"9 KiB in nine frames", fragmented(9)},
      // The rest is never sent: the kick must not wait for it.
      {"the first 9 KiB of a frame announcing 8 MiB", client_frame(kBinary, true, filler(9 * 1024), 8u << 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = connect();
    join(*client);
    ASSERT_TRUE(client->send_wire(c.wire));
    // Kicked in the tick after the message was refused, and gone in that tick.
    ASSERT_TRUE(tick_until([&](ecs::World& w) { return connected(w).empty(); }));
    std::optional<std::string> reason;
    while (!reason) {
      const auto frame = client->try_read_frame(std::chrono::seconds(10));
      ASSERT_TRUE(frame.has_value()) << "no ServerKicked";
      const AnyMessage message = decode(*frame);
      if (const auto* kicked = message.as<protos::ServerKicked>()) reason = kicked->reason;
    }
    EXPECT_EQ(*reason, "Message size exceeded");
    const std::error_code timed_out = boost::system::error_code(boost::asio::error::timed_out);
    EXPECT_NE(client->read_until_end(), timed_out) << "the server closes the connection";
  }
}

}  // namespace oversized_message_test_cases
}  // namespace velmoran::server

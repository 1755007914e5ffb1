#include "modules/network/server_info.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "modules/network/server_info/links.h"

namespace velmoran::modules::network {
namespace server_info_cases {

constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

TEST(ServerInfoCounters, StopAtTheirBoundsInsteadOfWrapping) {
  struct Case { const char* name; std::uint32_t start; bool raise; std::uint32_t expected; };
  const Case cases[] = {
      {"raise from 0", 0, true, 1},
      {"lower to 0", 1, false, 0},
      {"lower at 0 stays 0", 0, false, 0},
      {"raise at the largest value stays there", kMax, true, kMax},
      {"lower from the largest value", kMax, false, kMax - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerInfo info;
    info.player_count = c.start;
    const std::uint32_t returned = c.raise ? info.raise_player_count() : info.lower_player_count();
    EXPECT_EQ(returned, c.expected);
    EXPECT_EQ(info.player_count.load(), c.expected);
  }
}

TEST(ServerInfoCounters, EachCounterMovesOnItsOwn) {
  ServerInfo info;
  EXPECT_EQ(info.raise_client_count(), 1u);
  EXPECT_EQ(info.raise_client_count(), 2u);
  EXPECT_EQ(info.raise_open_connection_count(), 1u);
  EXPECT_EQ(info.lower_player_count(), 0u);  // a player lowered twice does not wrap
  EXPECT_EQ(info.lower_client_count(), 1u);
  EXPECT_EQ(info.client_count.load(), 1u);
  EXPECT_EQ(info.player_count.load(), 0u);
  EXPECT_EQ(info.open_connection_count.load(), 1u);
}

TEST(ServerInfoCounters, ConcurrentLoweringsNeverGoBelowZero) {
  // More lowerings than raisings from several threads: the count ends at 0, not near 2^32.
  ServerInfo info;
  constexpr int kThreads = 4, kEach = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        if (t == 0) info.raise_client_count();
        else info.lower_client_count();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_LE(info.client_count.load(), static_cast<std::uint32_t>(kEach));
  for (int i = 0; i < kEach; ++i) info.lower_client_count();
  EXPECT_EQ(info.client_count.load(), 0u);
}

TEST(DirectLinks, CarryTheAddressAndThePeerKeyWhenPresent) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> peer_key;
    std::string secure_host;
    std::string prefix;
    std::string stable;
    std::optional<std::string> secure;
  };
  const Case cases[] = {
      {"host mode without a secure front", std::nullopt, "0.0.0.0", "",
       "http://velmoran.io/?direct=203.0.113.7:8080", std::nullopt},
      {"host mode with a secure front", std::nullopt, "play.example.com", "",
       "http://velmoran.io/?direct=203.0.113.7:8080", "https://velmoran.io/?direct=play.example.com:443"},
      {"behind a relay", 4242u, "relay1.example.com", "",
       "http://velmoran.io/?direct=4242@203.0.113.7:8080",
       "https://velmoran.io/?direct=4242@relay1.example.com:443"},
      {"a relay whose key has not come yet", 0u, "0.0.0.0", "", "http://velmoran.io/?direct=0@203.0.113.7:8080",
       std::nullopt},
      {"with a site prefix", std::nullopt, "play.example.com", "beta.",
       "http://beta.velmoran.io/?direct=203.0.113.7:8080", "https://beta.velmoran.io/?direct=play.example.com:443"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerInfo info;
    info.ip = "203.0.113.7";
    info.port = 8080;
    info.ssl_port = 443;
    info.peer_key = c.peer_key;
    info.secure_host = c.secure_host;
    EXPECT_EQ(stable_client_link(c.prefix, "velmoran.io", info), c.stable);
    EXPECT_EQ(secure_client_link(c.prefix, "velmoran.io", info), c.secure);
  }
}

}  // namespace server_info_cases
}  // namespace velmoran::modules::network

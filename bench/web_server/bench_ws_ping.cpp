// Round trips of the game protocol's Ping frame through the WebSocket
// endpoint: 25 connected clients ping at once, each waiting for its echo;
// the latencies' median and 99th percentile are reported as counters.
#include <utility>

#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "async_runtime/runtime.h"
#include "crypto/packet.h"
#include "modules/network/protos/codec.h"
#include "sharedio/app.h"
#include "web_server/router.h"
#include "web_server/web_server_target.h"

namespace velmoran::web_server::bench {
namespace {

namespace websocket = boost::beast::websocket;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 25;

struct Server {
  RuntimeThread runtime = start_async_runtime();
  async::Receiver<modules::network::ClientConnection> connections;
  std::vector<modules::network::ClientConnection> held;  // the game's side, kept open
  std::uint16_t port = 0;

  Server() {
    auto channel = async::unbounded_channel<modules::network::ClientConnection>();
    connections = std::move(channel.receiver);
    auto state = std::make_shared<const WebStateHandle>(bench_state(0, std::move(channel.sender)));
    auto router = sharedio::apply_web_defaults(build_router(state, {0, 0}, true));
    port = sharedio::start_web_server(runtime.handle, "HTTP", 0, std::move(router)).wait_bound().value_or(0);
  }
  ~Server() { runtime.stop(); }
};

struct Client {
  boost::asio::io_context io;
  websocket::stream<boost::asio::ip::tcp::socket> ws{io};
  std::string key;
  std::uint64_t send_counter = 0;
  crypto::ScramblerState receive;
  crypto::CryptoSettings settings = *crypto::make_crypto_settings(kBenchSecret, kBenchFrameMask);

  Client(std::uint16_t port, const std::string& ticket) : key(ticket), receive{ticket, 0} {
    ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
    ws.next_layer().set_option(boost::asio::ip::tcp::no_delay(true));
    ws.handshake("localhost", "/ws/" + ticket);
    ws.binary(true);
  }

  // One Ping frame out, its echo back; the round trip's duration.
  Clock::duration round_trip(const Bytes& frame, boost::beast::flat_buffer& buffer) {
    Bytes wire(frame.rbegin(), frame.rend());
    for (std::size_t i = 0; i < wire.size(); ++i) {
      wire[i] ^= static_cast<std::uint8_t>(kBenchSecret[i % 24]) ^ static_cast<std::uint8_t>(send_counter) ^
                 static_cast<std::uint8_t>(key[i % key.size()]);
    }
    ++send_counter;
    const auto start = Clock::now();
    ws.write(boost::asio::buffer(wire));
    buffer.clear();
    ws.read(buffer);
    const auto elapsed = Clock::now() - start;
    const auto data = buffer.data();
    Bytes echoed(static_cast<const std::uint8_t*>(data.data()), static_cast<const std::uint8_t*>(data.data()) + data.size());
    crypto::unscramble_incoming_packet(receive, echoed, settings);
    if (echoed != frame) throw std::runtime_error("the echo differs from the Ping frame");
    return elapsed;
  }
};

void BM_WsPingEcho25Clients(benchmark::State& state) {
  Server server;
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(std::make_unique<Client>(server.port, bench_ticket(500 + i)));
  // The game keeps every connection's channels open and drains the frames.
  while (server.held.size() < kClients) {
    auto r = server.connections.try_recv();
    if (r.has_item()) server.held.push_back(std::move(*r.item));
  }
  std::atomic<bool> draining{true};
  std::thread drainer([&] {
    while (draining) {
      for (auto& c : server.held) while (c.inbound.try_recv().has_item()) {}
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  Bytes ping{0, 90, 1, 2, 3, 4, 5, 6, 7, 8};
  ping[0] = protos::frame_checksum(std::span<const std::uint8_t>(ping).subspan(1), kBenchFrameMask);
  const int rounds = static_cast<int>(state.range(0));
  std::vector<double> latencies_us;
  for (auto _ : state) {
    std::vector<std::vector<double>> per_client(kClients);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
      threads.emplace_back([&, i] {
        boost::beast::flat_buffer buffer;
        per_client[i].reserve(rounds);
        for (int r = 0; r < rounds; ++r) {
          per_client[i].push_back(std::chrono::duration<double, std::micro>(clients[i]->round_trip(ping, buffer)).count());
        }
      });
    }
    for (auto& t : threads) t.join();
    for (auto& v : per_client) latencies_us.insert(latencies_us.end(), v.begin(), v.end());
  }
  draining = false;
  drainer.join();
  std::sort(latencies_us.begin(), latencies_us.end());
  const auto at = [&](double q) { return latencies_us[static_cast<std::size_t>(q * (latencies_us.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["round_trips"] = static_cast<double>(latencies_us.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(latencies_us.size()));
  for (auto& c : clients) {
    boost::system::error_code ec;
    c->ws.close(websocket::close_code::normal, ec);
  }
}
BENCHMARK(BM_WsPingEcho25Clients)->Arg(400)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmoran::web_server::bench

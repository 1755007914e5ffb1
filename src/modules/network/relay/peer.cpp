#include "modules/network/relay/peer.h"

#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include "async_runtime/channel_asio.h"
#include "async_runtime/runtime_asio.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/relay.msg.h"
#include "modules/network/relay/framing.h"
#include "utils/log.h"

namespace velmoran::modules::network {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kLinkTarget = "velmoran::modules::network::relay";
constexpr std::string_view kPeerTarget = "velmoran::modules::network::relay::peer";

// Bytes asked of the socket per read, and the write buffer's starting room.
constexpr std::size_t kLinkBufferBytes = 65536;
// The type byte of a client's `Ping` frame, which the link answers itself.
constexpr std::uint8_t kPingTypeByte = 90;

class RelayPeer {
 public:
  RelayPeer(tcp::socket socket, RelayLinkEnds ends)
      : socket_(std::move(socket)),
        codec_(ends.frame_mask),
        new_connections_(std::move(ends.new_connections)),
        peer_key_(std::move(ends.peer_key)),
        auth_posts_(std::move(ends.auth_posts)),
        limit_(ends.connections_limit) {
    auto queue = async::unbounded_channel<Bytes>();
    outbound_frames_ = std::move(queue.receiver);
    outbound_ = std::make_shared<const RelayOutbound>(RelayOutbound{ends.frame_mask, std::move(queue.sender)});
  }

  // Reads the link until it ends; the peer's values are released at the end.
  asio::awaitable<void> read_loop() {
    Bytes chunk(kLinkBufferBytes);
    RelayFrameReader reader;
    while (!ended_) {
      boost::system::error_code ec;
      const std::size_t n =
          co_await socket_.async_read_some(asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
      if (ec == asio::error::eof) {
        finish(std::nullopt);  // the relay closed the link; a partial frame is dropped
        break;
      }
      if (ec) {
        finish(ec.message());
        break;
      }
      reader.feed(std::span<const std::uint8_t>(chunk.data(), n));
      while (!ended_) {
        auto frame = reader.next();
        if (!frame) break;
        handle_frame(*frame);
      }
      if (const auto length = reader.oversized()) {
        finish(fmt::format("a frame of {} bytes is over the link's limit of {} bytes", *length, kMaxRelayFrameBytes));
      }
    }
  }

  // Writes the queued frames, each poll's whole queue in one write.
  asio::awaitable<void> write_loop() {
    Bytes buffer;
    buffer.reserve(kLinkBufferBytes);
    for (;;) {
      auto first = co_await async::async_recv(outbound_frames_);
      if (!first.has_item() || first.item->empty() || ended_) break;
      buffer.clear();
      append_relay_frame(buffer, *first.item);
      bool stop = false;
      for (auto more = outbound_frames_.try_recv(); more.has_item(); more = outbound_frames_.try_recv()) {
        if (more.item->empty()) {
          stop = true;
          break;
        }
        append_relay_frame(buffer, *more.item);
      }
      boost::system::error_code ec;
      co_await asio::async_write(socket_, asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
      if (ec) finish(ec.message());
      if (stop || ended_) break;
    }
    // From here on the game's sends to relayed clients report failure.
    outbound_frames_.reset();
  }

 private:
  void handle_frame(const Bytes& frame) {
    protos::AnyMessage message = codec_.decode_message(frame);
    if (message.empty()) {
      VLOG_ERROR(kPeerTarget, "Decoding error");
      return;
    }
    if (const auto* started = message.as<protos::RelayStarted>()) {
      if (!peer_key_) {
        VLOG_ERROR(kPeerTarget, "More than one MessageType::RelayStarted received in relay peer");
        return;
      }
      // The set-up may have stopped waiting; the key is then simply unused.
      peer_key_->set_value(started->peer_key);
      peer_key_.reset();
    } else if (const auto* authenticated = message.as<protos::RelayAuthenticated>()) {
      authentication::AuthPost post;
      post.command = authentication::post::Proceed{authenticated->request_token, authenticated->user};
      post.secret = authenticated->secret;
      (void)auth_posts_.send(std::move(post));
    } else if (const auto* connected = message.as<protos::ClientConnected>()) {
      client_connected(*connected);
    } else if (const auto* disconnected = message.as<protos::ClientDisconnected>()) {
      const auto it = clients_.find(disconnected->token);
      if (it == clients_.end()) return;
      it->second.end();
      clients_.erase(it);
    } else if (const auto* data = message.as<protos::ClientDataReceived>()) {
      client_data(*data);
    }
    // Anything else (`RelayPing` included) is dropped without a reply.
  }

  void client_connected(const protos::ClientConnected& connected) {
    const std::uint32_t token = connected.token;
    if (const auto it = clients_.find(token); it != clients_.end()) {
      // The relay reused a live token: it can only mean the earlier client is
      // gone without notice, so that one is closed and the new one takes the token.
      VLOG_WARN(kPeerTarget, "[RELAY] Client token {} connected again; the earlier connection is replaced", token);
      it->second.end();
      clients_.erase(it);
    }
    // Refused once the limit is reached, so at most `limit_` clients are
    // registered at any time.
    if (clients_.size() >= limit_) {
      protos::SendDataToClient full;
      full.token = token;
      full.data = codec_.encode_frame(protos::ServerIsFull{});
      protos::ForceDisconnectClient drop;
      drop.token = token;
      (void)outbound_->frames.send(codec_.encode_frame(full));
      (void)outbound_->frames.send(codec_.encode_frame(drop));
      return;
    }
    auto inbound = async::unbounded_channel<InboundEvent>();
    auto live = std::make_shared<std::atomic<bool>>(true);
    ClientConnection client;
    if (!connected.addr.empty()) client.address = connected.addr;
    client.inbound = std::move(inbound.receiver);
    client.outbound.relay = RelayClientHandle{outbound_, token, live};
    clients_.emplace(token, RelayedClient{std::move(inbound.sender), std::move(live)});
    (void)new_connections_.send(std::move(client));
  }

  void client_data(const protos::ClientDataReceived& data) {
    // The client's ping goes straight back, so its round trip leaves out the game's tick.
    if (data.data.size() >= 2 && data.data[1] == kPingTypeByte && !codec_.decode_message(data.data).empty()) {
      protos::SendDataToClient echo;
      echo.token = data.token;
      echo.data = data.data;
      (void)outbound_->frames.send(codec_.encode_frame(echo));
    }
    const auto it = clients_.find(data.token);
    if (it == clients_.end()) return;
    (void)it->second.inbound.send(InboundEvent::make_data(data.data));
  }

  // Ends the link once: every relayed client's inbound channel closes (the
  // game sees a broken connection), the new-connection channel loses its
  // sender (the game shuts down) and the writer stops.
  void finish(std::optional<std::string> error) {
    if (ended_) return;
    ended_ = true;
    if (error) VLOG_ERROR(kLinkTarget, "[RELAY] Relay server error: {}", *error);
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    for (auto& [token, client] : clients_) client.live->store(false, std::memory_order_release);
    clients_.clear();
    new_connections_.reset();
    auth_posts_.reset();
    peer_key_.reset();
    (void)outbound_->frames.send(Bytes{});  // wakes the writer to stop
  }

  // A registered client: its inbound channel and the flag its handle checks.
  struct RelayedClient {
    async::Sender<InboundEvent> inbound;
    std::shared_ptr<std::atomic<bool>> live;

    // The token no longer names this client: the game's sends to it fail from
    // now on, then it sees the connection close.
    void end() {
      live->store(false, std::memory_order_release);
      (void)inbound.send(InboundEvent::close({}));
    }
  };

  tcp::socket socket_;
  protos::FrameCodec codec_;
  std::unordered_map<std::uint32_t, RelayedClient> clients_;
  async::Receiver<Bytes> outbound_frames_;
  std::shared_ptr<const RelayOutbound> outbound_;
  async::Sender<ClientConnection> new_connections_;
  std::optional<std::promise<std::uint32_t>> peer_key_;
  async::Sender<authentication::AuthPost> auth_posts_;
  std::uint32_t limit_;
  bool ended_ = false;
};

asio::awaitable<void> relay_task(RelaySocketAddress address, RelayLinkEnds ends) {
  const auto executor = co_await asio::this_coro::executor;
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(address.ip, ec);
  if (ec) {
    VLOG_ERROR(kLinkTarget, "[RELAY] Relay server error: {}", ec.message());
    co_return;
  }
  tcp::socket socket(executor);
  co_await socket.async_connect(tcp::endpoint(ip, address.port), asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    VLOG_ERROR(kLinkTarget, "[RELAY] Relay server error: {}", ec.message());
    co_return;  // `ends` goes with the frame: the set-up stops waiting for the key at once
  }
  socket.set_option(tcp::no_delay(true), ec);
  if (ec) co_return;
  auto peer = std::make_shared<RelayPeer>(std::move(socket), std::move(ends));
  asio::co_spawn(executor, [peer]() { return peer->write_loop(); }, asio::detached);
  co_await peer->read_loop();
}

}  // namespace

void spawn_relay_task(const RuntimeHandle& runtime, RelaySocketAddress address, RelayLinkEnds ends) {
  asio::co_spawn(asio::make_strand(io_context(runtime)), relay_task(std::move(address), std::move(ends)),
                 asio::detached);
}

}  // namespace velmoran::modules::network

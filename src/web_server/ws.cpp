#include "web_server/ws.h"

#include <utility>  // before Boost.Asio: 1.74's awaitable.hpp needs std::exchange

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "crypto/packet.h"
#include "async_runtime/runtime.h"
#include "modules/network/client_connection.h"
#include "sharedio/websocket_asio.h"
#include "web_server/ws_upgrade.h"

namespace velmoran::web_server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

using modules::network::Bytes;
using modules::network::ClientConnection;
using modules::network::InboundEvent;
using modules::network::WsMessage;

std::string WsConnectionError::text() const {
  switch (kind) {
    case WsConnectionErrorKind::TxClientToServerDropped: return "TxClientToServerDropped";
    case WsConnectionErrorKind::RxServerToClientDropped: return "RxServerToClientDropped";
    case WsConnectionErrorKind::StreamRecv: return "StreamRecv(" + detail + ")";
    case WsConnectionErrorKind::StreamSend: return "StreamSend(" + detail + ")";
    case WsConnectionErrorKind::StreamClosed: return "StreamClosed";
  }
  return "Unknown";
}

namespace {

// Every coroutine, timer and completion of a connection names the
// connection's concrete executor (see WebSocketExecutor): nothing on the
// path of a frame goes through the type-erased executor.
using Executor = sharedio::WebSocketExecutor;
template <class T>
using Awaitable = asio::awaitable<T, Executor>;
using Clock = std::chrono::steady_clock;
using Timer = asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, Executor>;
constexpr asio::use_awaitable_t<Executor> use_awaitable;

// A sending wait longer than this ends the connection: a client that reads
// nothing must not hold the task (and the game's queued batches) forever.
constexpr std::chrono::seconds kSendTimeLimit{30};

// The largest buffer of a sent frame handed back for reuse: room for a
// batch of the send pass (a little over 4 KiB).
constexpr std::size_t kReusedFrameCapacity = 16 * 1024;

std::string debug_text(const boost::system::error_code& ec) {
  return std::string(ec.category().name()) + ":" + std::to_string(ec.value()) + " \"" + ec.message() + "\"";
}

// What the reader hands the message loop: a Ping (the loop writes its echo
// before the game gets it) or the end of reading. Every other message goes
// from the reader to the game directly.
struct ReadItem {
  enum class Kind { Ping, Error, Closed, GameGone } kind = Kind::Closed;
  Bytes bytes;
  boost::system::error_code error;
};

// A level-triggered wake-up on the connection's executor, for one waiter. The
// timer never expires: it is only cancelled, and only when someone waits, so
// raising and clearing it costs no timer operation otherwise. A waiting
// coroutine's completion stays with the timer, so the io_context's shutdown
// ends a wait that is never raised.
class Signal {
 public:
  explicit Signal(const Executor& executor) : timer_(executor, Timer::time_point::max()) {}
  void raise() {
    raised_ = true;
    if (waiting_) timer_.cancel();
  }
  void clear() { raised_ = false; }
  Awaitable<void> wait() {
    if (raised_) co_return;
    waiting_ = true;
    boost::system::error_code ec;
    co_await timer_.async_wait(asio::redirect_error(use_awaitable, ec));
    waiting_ = false;
  }

 private:
  Timer timer_;
  bool raised_ = false;
  bool waiting_ = false;
};

struct Connection {
  Connection(std::unique_ptr<sharedio::WebSocketConnection> c, std::string ticket, const WebStateHandle& state)
      : socket(std::move(c)),
        executor(socket->ws.get_executor()),
        crypto(state.crypto),
        receive_state{ticket, 0},
        send_state{std::move(ticket), 0},
        wake(executor),
        reader_may_go(executor),
        send_deadline(executor),
        idle_half(state.websocket_idle_time / 2),
        idle_watch(executor),
        last_heard(Clock::now()) {}

  std::unique_ptr<sharedio::WebSocketConnection> socket;
  Executor executor;
  async::Sender<InboundEvent> inbound;  // to the game; dropped when the connection ends
  crypto::CryptoSettings crypto;
  crypto::ScramblerState receive_state;
  crypto::ScramblerState send_state;
  Signal wake;           // the message loop: a read item or an outbound message is ready
  Signal reader_may_go;  // the reader: its Ping has gone to the game
  // One timer a connection checks the send under way: armed for the end of
  // the current send's time limit (or a whole limit ahead while none is
  // under way), it closes the socket when a send has lasted the limit. A
  // send only stamps its start, so no timer is set and cancelled per frame.
  Timer send_deadline;
  bool sending = false;
  Timer::time_point send_started{};
  // The keep-alive, kept here rather than by Beast, whose idle timer is
  // re-armed at the start of every read: a timer operation and a completion
  // for every message. As Beast's, it is one timer a connection, armed for
  // half the idle time after the client's last message; when it expires,
  // the loop pings the client, and when it expires again with no message
  // or control frame (a pong, say) come in between, the socket closes. A
  // control frame only counts as an answer: a client that sends nothing but
  // pongs or pings is pinged every half idle time, and never dropped. From
  // the game's close on, the closing handshake's own limit applies instead.
  Clock::duration idle_half;
  Timer idle_watch;
  Timer::time_point last_heard;  // the end of the last message piece read
  bool idle_pinged = false;      // pinged, and no message or control frame since
  bool ping_due = false;   // the loop sends the keep-alive ping at its next turn
  bool timed_out = false;  // closed by the keep-alive: the read reports the timeout
  std::optional<ReadItem> incoming;
  // The storage of frames the game has read, for the reader to fill again.
  async::SpareSource<InboundEvent> inbound_spares;
  bool ended = false;
  bool close_sent = false;  // the game closed: the read that Beast aborts ends the stream
  bool cut = false;         // the reader stopped inside a message over the limit

  void close_socket() {
    boost::system::error_code ec;
    auto& tcp = socket->ws.next_layer().next_layer();
    tcp.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    tcp.close(ec);
  }

  // Sends one message (scrambled when binary, in place) and waits until it
  // is written.
  Awaitable<boost::system::error_code> send(WsMessage& message) {
    auto& ws = socket->ws;
    boost::system::error_code ec;
    send_started = Timer::clock_type::now();
    sending = true;
    switch (message.kind) {
      case WsMessage::Kind::Binary:
        // Every binary message counts, an empty one too: the client's receive counter advances for each.
        crypto::scramble_outgoing_packet(send_state, message.data, crypto);
        ws.binary(true);
        co_await ws.async_write(asio::buffer(message.data), asio::redirect_error(use_awaitable, ec));
        break;
      case WsMessage::Kind::Text:
        ws.text(true);
        co_await ws.async_write(asio::buffer(message.data), asio::redirect_error(use_awaitable, ec));
        break;
      case WsMessage::Kind::Ping: {
        websocket::ping_data payload(reinterpret_cast<const char*>(message.data.data()),
                                     std::min<std::size_t>(message.data.size(), 125));
        co_await ws.async_ping(payload, asio::redirect_error(use_awaitable, ec));
        break;
      }
      case WsMessage::Kind::Pong: {
        websocket::ping_data payload(reinterpret_cast<const char*>(message.data.data()),
                                     std::min<std::size_t>(message.data.size(), 125));
        co_await ws.async_pong(payload, asio::redirect_error(use_awaitable, ec));
        break;
      }
      case WsMessage::Kind::Close: {
        websocket::close_reason reason;
        reason.code = message.close_code == 0 ? static_cast<std::uint16_t>(websocket::close_code::none) : message.close_code;
        reason.reason.assign(message.data.begin(), message.data.end());
        // Closing the sending half; its failure is ignored and the client's
        // answer ends the stream.
        boost::system::error_code ignored;
        close_sent = true;
        // The handshake would read through the rest of the cut message: the
        // socket simply closes instead.
        if (cut) break;
        co_await ws.async_close(reason, asio::redirect_error(use_awaitable, ignored));
        break;
      }
    }
    sending = false;
    co_return ec;
  }

  // Starts the send watch and the keep-alive; they run until the connection ends.
  static void watch(const std::shared_ptr<Connection>& self) {
    arm_send_deadline(self, Timer::clock_type::now() + kSendTimeLimit);
    // The stream, and so the callback, lives inside the connection; Beast
    // calls it only from a read under way, whose coroutine holds the connection.
    self->socket->ws.control_callback(
        [raw = self.get()](websocket::frame_type, beast::string_view) { raw->idle_pinged = false; });
    arm_idle_watch(self, self->last_heard + self->idle_half);
  }

  void heard() {
    last_heard = Clock::now();
    idle_pinged = false;
  }

  static void arm_idle_watch(const std::shared_ptr<Connection>& self, Timer::time_point at) {
    self->idle_watch.expires_at(at);
    self->idle_watch.async_wait([weak = std::weak_ptr<Connection>(self)](const boost::system::error_code& timer_ec) {
      if (timer_ec) return;
      const std::shared_ptr<Connection> c = weak.lock();
      if (!c || c->ended || c->close_sent) return;
      const auto now = Clock::now();
      if (now - c->last_heard < c->idle_half) {
        arm_idle_watch(c, c->last_heard + c->idle_half);
      } else if (!c->idle_pinged) {
        c->idle_pinged = true;
        c->ping_due = true;
        c->wake.raise();
        arm_idle_watch(c, now + c->idle_half);
      } else {
        c->timed_out = true;
        c->close_socket();
      }
    });
  }

  // The handler holds the connection weakly: a wait that had already fired
  // when the connection ended may still run after the connection is gone,
  // and then finds nothing to touch.
  static void arm_send_deadline(const std::shared_ptr<Connection>& self, Timer::time_point at) {
    self->send_deadline.expires_at(at);
    self->send_deadline.async_wait([weak = std::weak_ptr<Connection>(self)](const boost::system::error_code& timer_ec) {
      if (timer_ec) return;
      const std::shared_ptr<Connection> c = weak.lock();
      if (!c || c->ended) return;
      const auto now = Timer::clock_type::now();
      if (!c->sending) {
        arm_send_deadline(c, now + kSendTimeLimit);
      } else if (now - c->send_started >= kSendTimeLimit) {
        c->close_socket();
      } else {
        arm_send_deadline(c, c->send_started + kSendTimeLimit);
      }
    });
  }

  // Reads messages one at a time, in pieces into one buffer of the
  // message limit and a byte, and hands each to the game. A Ping waits for
  // the loop, which writes its echo first. A message that fills the buffer,
  // or comes in more frames than a message may, is handed on cut (the game
  // refuses it for its size) and reading ends: the client is being kicked.
  // Text messages count alike; whole, they reach nobody.
  Awaitable<void> read_loop() {
    auto& ws = socket->ws;
    ws.next_layer().frames().limit_frames(kWebSocketMessageMaxFrames);
    std::vector<std::uint8_t> message(kWebSocketMessageMaxBytes + 1);
    for (std::uint64_t number = 1; !ended; ++number) {
      boost::system::error_code ec;
      std::size_t size = 0;
      bool text = false;
      do {
        const auto n = co_await ws.async_read_some(asio::buffer(message.data() + size, message.size() - size),
                                                   asio::redirect_error(use_awaitable, ec));
        if (ended) co_return;
        if (ec) {
          if (timed_out) ec = beast::error::timeout;
          break;
        }
        heard();
        text = ws.got_text();
        size += n;
      } while (!ws.is_message_done() && size < message.size());
      // The frame watch ended this message early, at its frame over the limit.
      const bool too_many_frames = !ec && ws.next_layer().frames().cut_message() == number;

      ReadItem item;
      if (ec == websocket::error::closed || (close_sent && ec == asio::error::operation_aborted)) {
        item.kind = ReadItem::Kind::Closed;
      } else if (ec) {
        item.kind = ReadItem::Kind::Error;
        item.error = ec;
      } else if (text && ws.is_message_done() && !too_many_frames) {
        // Text messages reach nobody and change no counter.
        continue;
      } else {
        if (auto spare = inbound_spares.take()) item.bytes = std::move(spare->data);
        item.bytes.assign(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(size));
        cut = !ws.is_message_done() || too_many_frames;
        // However it was cut, the game gets it one byte over the limit.
        if (cut) item.bytes.resize(kWebSocketMessageMaxBytes + 1, 0);
        if (!text) crypto::unscramble_incoming_packet(receive_state, item.bytes, crypto);
        // A cut message is no frame to answer.
        const bool ping = !cut && item.bytes.size() >= 2 && item.bytes[1] == kPingMessageType;
        if (ping) {
          item.kind = ReadItem::Kind::Ping;
        } else {
          if (inbound.send(InboundEvent::make_data(std::move(item.bytes)))) {
            item.kind = ReadItem::Kind::GameGone;
          } else if (cut) {
            co_return;
          } else {
            continue;
          }
        }
      }
      const bool last = item.kind != ReadItem::Kind::Ping;
      reader_may_go.clear();
      incoming = std::move(item);
      wake.raise();
      if (last) co_return;
      co_await reader_may_go.wait();
    }
  }
};

Awaitable<WsConnectionError> message_loop(const std::shared_ptr<Connection>& shared,
                                          async::Receiver<WsMessage>& outbound) {
  Connection& c = *shared;
  std::minstd_rand random(std::random_device{}());
  const auto executor = c.executor;
  // The game's sends wake the loop through the executor: at once when the
  // wake runs on the connection's thread (the send pass hands its wakes over
  // in one task there), posted from any other thread.
  const std::weak_ptr<Connection> weak = shared;
  const auto waker = [executor, weak] {
    asio::dispatch(executor, [weak] {
      if (auto alive = weak.lock()) alive->wake.raise();
    });
  };
  for (;;) {
    c.wake.clear();
    if (c.ping_due) {
      // A failed ping is left to the read, or to the keep-alive's cut.
      c.ping_due = false;
      WsMessage ping{WsMessage::Kind::Ping, {}, 0};
      co_await c.send(ping);
      continue;
    }
    const bool client_ready = c.incoming.has_value();
    const bool game_ready = outbound.wait_ready(waker);
    if (!client_ready && !game_ready) {
      co_await c.wake.wait();
      continue;
    }
    const bool serve_client = client_ready && (!game_ready || (random() & 1) == 0);
    if (serve_client) {
      ReadItem item = std::move(*c.incoming);
      c.incoming.reset();
      switch (item.kind) {
        case ReadItem::Kind::Closed: co_return WsConnectionError{WsConnectionErrorKind::StreamClosed, {}};
        case ReadItem::Kind::Error:
          co_return WsConnectionError{WsConnectionErrorKind::StreamRecv, debug_text(item.error)};
        case ReadItem::Kind::GameGone: co_return WsConnectionError{WsConnectionErrorKind::TxClientToServerDropped, {}};
        case ReadItem::Kind::Ping: break;
      }
      WsMessage echo = WsMessage::binary(item.bytes);
      const auto ec = co_await c.send(echo);
      if (ec) co_return WsConnectionError{WsConnectionErrorKind::StreamSend, debug_text(ec)};
      if (c.inbound.send(InboundEvent::make_data(std::move(item.bytes)))) {
        co_return WsConnectionError{WsConnectionErrorKind::TxClientToServerDropped, {}};
      }
      c.reader_may_go.raise();
      continue;
    }
    auto next = outbound.try_recv();
    if (next.status == async::RecvStatus::Closed) {
      co_return WsConnectionError{WsConnectionErrorKind::RxServerToClientDropped, {}};
    }
    if (!next.has_item()) continue;
    const bool closing = next.item->kind == WsMessage::Kind::Close;
    const auto ec = co_await c.send(*next.item);
    if (ec) co_return WsConnectionError{WsConnectionErrorKind::StreamSend, debug_text(ec)};
    // The written frame's buffer goes back to the game for a later frame,
    // unless it is one of the few large ones (start-up data), not worth keeping.
    if (next.item->kind == WsMessage::Kind::Binary && next.item->data.capacity() <= kReusedFrameCapacity) {
      outbound.give_back(std::move(*next.item));
    }
    // A client cut off inside a message reads no close handshake: done.
    if (closing && c.cut) co_return WsConnectionError{WsConnectionErrorKind::StreamClosed, {}};
  }
}

Awaitable<void> run_connection(std::shared_ptr<Connection> c, std::shared_ptr<ConnectionSlot> slot,
                               IpAddress address) {
  auto out = async::unbounded_channel<WsMessage>();
  auto in = async::unbounded_channel<InboundEvent>();
  // The connection runs on a worker of the runtime, which the game's send
  // passes then wake it on.
  ClientConnection client{to_string(address), std::move(in.receiver),
                          {std::move(out.sender), std::nullopt, RuntimeHandle::current().value_or(RuntimeHandle{})}};
  if (slot->state()->connection_sender.send(std::move(client))) {
    c->close_socket();
    co_return;  // the game is gone: nothing to report
  }

  c->inbound_spares = in.sender.spare_source();
  c->inbound = std::move(in.sender);
  Connection::watch(c);
  asio::co_spawn(c->executor, [c]() { return c->read_loop(); }, asio::detached);
  const WsConnectionError reason = co_await message_loop(c, out.receiver);

  const std::string text = reason.text();
  switch (reason.kind) {
    case WsConnectionErrorKind::TxClientToServerDropped:
    case WsConnectionErrorKind::RxServerToClientDropped: break;
    case WsConnectionErrorKind::StreamRecv:
    case WsConnectionErrorKind::StreamSend:
      if (!c->inbound.send(InboundEvent::error(text))) c->inbound.send(InboundEvent::close(text));
      break;
    case WsConnectionErrorKind::StreamClosed: c->inbound.send(InboundEvent::close(text)); break;
  }
  c->inbound.reset();
  out.receiver.reset();
  c->ended = true;
  c->send_deadline.cancel();
  c->idle_watch.cancel();
  c->reader_may_go.raise();
  c->close_socket();
  slot.reset();
}

}  // namespace

void ws_connection_task(std::unique_ptr<sharedio::WebSocketConnection> connection, std::string ticket,
                        std::shared_ptr<ConnectionSlot> slot, IpAddress address) {
  auto& ws = connection->ws;
  // Beast keeps the closing handshake's time limit; the connection keeps
  // the idle one itself (Connection::watch).
  auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  ws.set_option(timeouts);
  ws.auto_fragment(false);
  // The reader counts the bytes of each message itself and stops at its own
  // limit; Beast's limit would fail the connection at a frame's header,
  // before the game could kick the client.
  ws.read_message_max(0);
  auto c = std::make_shared<Connection>(std::move(connection), std::move(ticket), *slot->state());
  auto executor = c->executor;
  asio::co_spawn(executor, run_connection(std::move(c), std::move(slot), address), asio::detached);
}

}  // namespace velmoran::web_server

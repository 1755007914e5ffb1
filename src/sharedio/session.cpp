// One accepted connection: HTTP/1.1 with persistent connections and the
// WebSocket upgrade, or HTTP/2 when the client opens with the preface.
#include <utility>  // before Boost.Asio: 1.74's awaitable.hpp needs std::exchange

#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "sharedio/server_asio.h"
#include "sharedio/websocket_asio.h"
#include "utils/panic.h"

namespace velmoran::sharedio {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

std::optional<PeerAddress> peer_of(const tcp::socket& socket) {
  boost::system::error_code ec;
  const auto endpoint = socket.remote_endpoint(ec);
  if (ec) return std::nullopt;
  PeerAddress peer;
  const auto address = endpoint.address();
  if (address.is_v4()) {
    const auto b = address.to_v4().to_bytes();
    peer.ip = IpAddress::v4(b[0], b[1], b[2], b[3]);
  } else {
    const auto b = address.to_v6().to_bytes();
    std::array<std::uint8_t, 16> bytes{};
    std::copy(b.begin(), b.end(), bytes.begin());
    peer.ip = IpAddress::v6(bytes);
  }
  peer.port = endpoint.port();
  return peer;
}

namespace {

constexpr std::string_view kHttp2Preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

HttpRequest to_request(const http::request<http::string_body>& message, const std::optional<PeerAddress>& peer,
                       const RuntimeHandle& runtime) {
  HttpRequest request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  request.version = message.version();
  for (const auto& field : message) request.headers.append(std::string(field.name_string()), std::string(field.value()));
  request.body = message.body();
  request.peer = peer;
  request.runtime = runtime;
  return request;
}

// A response the server writes itself, outside the router (a request it
// could not read): it still carries the permissive origin header.
HttpResponse server_answer(unsigned status) {
  HttpResponse response = HttpResponse::empty(status);
  response.headers.set("access-control-allow-origin", "*");
  return response;
}

// Writes an answer (its head only for HEAD). However the client paces its
// reading, the answer moves at least `answer_progress_bytes` (or its rest)
// within every window of `answer_progress_window`, or the connection closes.
asio::awaitable<bool> write_response(beast::tcp_stream& stream, HttpResponse response, unsigned version,
                                     bool keep_alive, bool head, const WebServerLimits& limits) {
  using Body = http::span_body<const char>;
  http::response<Body> message{static_cast<http::status>(response.status), version};
  for (const auto& field : response.headers) message.insert(field.name, field.value);
  const std::string_view text = response.body_text();
  message.body() = Body::value_type(text.data(), text.size());
  message.keep_alive(keep_alive);
  message.prepare_payload();
  http::response_serializer<Body> serializer{message};
  if (head) serializer.split(true);
  const auto written = [&] { return head ? serializer.is_header_done() : serializer.is_done(); };
  boost::system::error_code ec;
  auto deadline = std::chrono::steady_clock::now() + limits.answer_progress_window;
  std::size_t moved = 0;
  while (!written()) {
    stream.expires_at(deadline);
    moved += co_await http::async_write_some(stream, serializer, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return false;
    if (moved >= limits.answer_progress_bytes) {
      moved = 0;
      deadline = std::chrono::steady_clock::now() + limits.answer_progress_window;
    }
  }
  stream.expires_never();
  co_return true;
}

// What the place of an idle connection calls to close it, from any thread:
// the socket is closed on the connection's executor, and only while the
// connection's frame (which owns this) still exists.
struct IdleTarget {
  beast::tcp_stream* stream = nullptr;
};

std::function<void()> closer_of(const std::shared_ptr<IdleTarget>& target) {
  return [executor = target->stream->get_executor(), weak = std::weak_ptr<IdleTarget>(target)] {
    asio::post(executor, [weak] {
      if (const auto alive = weak.lock()) {
        boost::system::error_code ec;
        alive->stream->socket().shutdown(tcp::socket::shutdown_both, ec);
        alive->stream->socket().close(ec);
      }
    });
  };
}

asio::awaitable<void> upgrade_to_websocket(beast::tcp_stream& stream, const http::request<http::string_body>& message,
                                           HttpResponse response, ConnectionPermit& permit) {
  stream.expires_never();
  auto connection = std::make_unique<WebSocketConnection>(std::move(stream), std::move(permit));
  auto& ws = connection->ws;
  ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  auto headers = response.headers;
  ws.set_option(websocket::stream_base::decorator([headers](websocket::response_type& answer) {
    for (const auto& field : headers) {
      if (header_name_equals(field.name, "upgrade") || header_name_equals(field.name, "connection") ||
          header_name_equals(field.name, "sec-websocket-accept") || header_name_equals(field.name, "content-length"))
        continue;
      answer.set(field.name, field.value);
    }
  }));
  boost::system::error_code ec;
  co_await ws.async_accept(message, asio::redirect_error(asio::use_awaitable, ec));
  // A failed handshake drops the task unrun, which releases what it holds.
  if (ec) co_return;
  response.websocket(std::move(connection));
}

// Where the header that `buffer` begins with ends (just past its blank
// line), looking from `from` on; 0 while it has not all arrived. A line may
// end in a bare LF here, so that such a header is refused (400) at once
// rather than waited on for a CRLF blank line that never comes.
std::size_t header_end(const beast::flat_buffer& buffer, std::size_t from) {
  const auto data = buffer.data();
  const std::string_view bytes(static_cast<const char*>(data.data()), data.size());
  for (auto at = bytes.find('\n', from); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
    if (at + 1 < bytes.size() && bytes[at + 1] == '\n') return at + 2;
    if (at + 2 < bytes.size() && bytes[at + 1] == '\r' && bytes[at + 2] == '\n') return at + 3;
  }
  return 0;
}

// Whether a line of the first `size` bytes ends in an LF without its CR.
bool has_bare_line_feed(const beast::flat_buffer& buffer, std::size_t size) {
  const auto* bytes = static_cast<const char*>(buffer.data().data());
  for (std::size_t at = 0; at < size; ++at) {
    if (bytes[at] == '\n' && (at == 0 || bytes[at - 1] != '\r')) return true;
  }
  return false;
}

// A Content-Length written as "+" and digits is a length like any other (the
// router's size guard reads it so); the parser takes digits only, so the
// sign becomes the blank it may stand in for. Works on the header in place.
void drop_content_length_plus(char* header, std::size_t size) {
  constexpr std::string_view kName = "content-length";
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t line = 0;
  while (line < size) {
    std::size_t end = line;
    while (end < size && header[end] != '\r' && header[end] != '\n') ++end;
    const std::string_view text(header + line, end - line);
    const auto colon = text.find(':');
    if (colon == kName.size() && header_name_equals(text.substr(0, colon), kName)) {
      std::size_t at = colon + 1;
      while (at < text.size() && blank(text[at])) ++at;
      std::size_t last = text.size();
      while (last > at && blank(text[last - 1])) --last;
      if (at + 1 < last && text[at] == '+' &&
          std::all_of(text.begin() + at + 1, text.begin() + last, digit)) {
        header[line + at] = ' ';
      }
    }
    line = end;
    while (line < size && (header[line] == '\r' || header[line] == '\n')) ++line;
  }
}

bool preface_prefix(const beast::flat_buffer& buffer) {
  const auto data = buffer.data();
  const std::string_view seen(static_cast<const char*>(data.data()), std::min(data.size(), kHttp2Preface.size()));
  return kHttp2Preface.substr(0, seen.size()) == seen;
}

asio::awaitable<void> serve_http1(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                  std::shared_ptr<const Service> service, RuntimeHandle runtime,
                                  std::optional<PeerAddress> peer, const WebServerLimits& limits,
                                  ConnectionPermit& permit, const std::shared_ptr<IdleTarget>& idle_target) {
  boost::system::error_code ec;
  const HeldBudgets budgets = limits.held_budgets();
  for (;;) {
    if (buffer.size() == 0) {
      // Waiting for the next request, the connection may be closed for a
      // newcomer or, on a crowded server, before its idle time is up.
      if (!permit.wait_idle(closer_of(idle_target))) co_return;
      stream.expires_after(limits.idle);
      const auto n =
          co_await stream.async_read_some(buffer.prepare(4096), asio::redirect_error(asio::use_awaitable, ec));
      const bool kept = permit.end_idle();
      if (ec || !kept) co_return;
      buffer.commit(n);
    }
    // The whole header first (the parser then reads it from the buffer), so
    // that its Content-Length can be put into the form the parser takes.
    stream.expires_after(limits.header_read);
    std::size_t end = header_end(buffer, 0);
    while (end == 0 && buffer.size() < kMaxRequestHeaderBytes) {
      const std::size_t scanned = buffer.size() < 3 ? 0 : buffer.size() - 3;
      const auto n =
          co_await stream.async_read_some(buffer.prepare(4096), asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      buffer.commit(n);
      end = header_end(buffer, scanned);
    }
    if (end != 0 && has_bare_line_feed(buffer, end)) {
      HttpResponse refusal = server_answer(400);
      co_await write_response(stream, std::move(refusal), 11, false, false, limits);
      co_return;
    }
    if (end != 0) drop_content_length_plus(static_cast<char*>(buffer.data().data()), end);

    http::request_parser<http::string_body> parser;
    parser.header_limit(kMaxRequestHeaderBytes);
    // No limit while the header is read (Beast 1.74 compares a declared
    // length against an empty limit as exceeding it); the body gets one below.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      const bool quiet = ec == beast::error::timeout || ec == http::error::end_of_stream || ec == asio::error::eof ||
                         ec == asio::error::operation_aborted;
      if (!quiet) {
        HttpResponse refusal = server_answer(ec == http::error::header_limit ? 431 : 400);
        co_await write_response(stream, std::move(refusal), 11, false, false, limits);
      }
      co_return;
    }

    // A declared body over the limit is left unread: the router's size guard
    // answers it, and the connection closes after that answer.
    const auto declared = parser.content_length();
    const bool oversized = declared && *declared > kMaxRequestBodyBytes;
    std::optional<std::string> body_error;
    if (!oversized && !parser.is_done()) {
      // Bytes actually read count, whatever the framing (chunked included).
      parser.body_limit(kMaxRequestBodyBytes);
      stream.expires_after(std::chrono::seconds(kBodyReadSeconds));
      co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
      if (ec == http::error::body_limit) {
        HttpResponse refusal = server_answer(403);
        co_await write_response(stream, std::move(refusal), 11, false, false, limits);
        co_return;
      }
      // A timed-out stream is closed already: nothing can be answered.
      if (ec == beast::error::timeout || ec == asio::error::operation_aborted) co_return;
      // Any other failure still reaches the route, which may answer it (the
      // form posts do, with a 400); the connection cannot carry on after it.
      if (ec) body_error = ec.message();
    }
    stream.expires_never();

    const auto& message = parser.get();
    const bool head = message.method() == http::verb::head;
    bool keep_alive = message.keep_alive() && !oversized && !body_error;
    const unsigned version = message.version();
    if (permit.own_budget_used_up(budgets)) {
      // The address's other connections hold their whole budget of answers
      // their client has not taken: no new request until it reads.
      const bool written = co_await write_response(stream, server_answer(503), version, keep_alive, head, limits);
      if (!written) co_return;
      if (keep_alive) continue;
      stream.socket().shutdown(tcp::socket::shutdown_send, ec);
      co_return;
    }
    HttpRequest request = to_request(message, peer, runtime);
    request.body_error = body_error;
    HttpResponse response = co_await call_service(*service, std::move(request));
    // A failed handler sends nothing: leaving ends the connection.
    if (response.abandoned) co_return;
    // No upgrade over a connection whose request could not be read whole.
    if (body_error && response.status == 101) co_return;

    if (response.status == 101 && response.websocket && websocket::is_upgrade(message)) {
      co_await upgrade_to_websocket(stream, message, std::move(response), permit);
      co_return;
    }
    // The answer counts against the budgets until it is written; one that
    // would pass them is not sent, the request is refused instead.
    std::size_t held = head ? 0 : response.body_text().size();
    if (!permit.hold_answer(held, budgets)) {
      held = 0;
      response = server_answer(503);
    }
    const bool written = co_await write_response(stream, std::move(response), version, keep_alive, head, limits);
    permit.release_held(held);
    if (!written) co_return;
    if (!keep_alive) {
      stream.socket().shutdown(tcp::socket::shutdown_send, ec);
      co_return;
    }
  }
}

}  // namespace

WebSocketSocket to_websocket_socket(tcp::socket socket) {
  // The HTTP side runs on the io_context's own executor (no strand: one
  // worker), held in either of the forms Asio keeps it in.
  using Tracked = std::decay_t<decltype(asio::prefer(std::declval<WebSocketExecutor>(),
                                                     asio::execution::outstanding_work.tracked))>;
  const auto& held = socket.get_executor();
  asio::io_context* io = nullptr;
  if (held.target_type() == typeid(WebSocketExecutor)) io = &held.target<WebSocketExecutor>()->context();
  if (held.target_type() == typeid(Tracked)) io = &held.target<Tracked>()->context();
  if (io == nullptr) panic("A WebSocket connection runs on the runtime's io_context");
  const WebSocketExecutor executor = io->get_executor();
  boost::system::error_code ec;
  const tcp::endpoint local = socket.local_endpoint(ec);
  if (!ec && socket.is_open()) {
    const auto descriptor = socket.release(ec);
    if (!ec) {
      WebSocketSocket moved(executor);
      moved.assign(local.protocol(), descriptor, ec);
      if (!ec) return moved;
      // The reactor refused it (no room for one more descriptor): nothing
      // owns it any more, so it is closed here and the client sees the end.
      ::close(descriptor);
    }
  }
  // A socket that cannot be moved (closed already) gives a closed one, on
  // which the handshake fails; the old socket closes its descriptor.
  return WebSocketSocket(executor);
}

// GCC 12 gives a coroutine's frame the linkage of its function, then warns
// that the frame holds a value of a type local to this file (the idle
// target): harmless, as no other file sees the frame.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"
asio::awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<const Service> service,
                                       RuntimeHandle runtime, WebServerLimits limits, ConnectionPermit permit) {
  const auto peer = peer_of(socket);
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  boost::system::error_code ec;

  // Until its first byte the connection is as idle as a keep-alive one.
  const auto idle_target = std::make_shared<IdleTarget>(IdleTarget{&stream});
  if (!permit.wait_idle(closer_of(idle_target))) co_return;

  // Read until the bytes either are the HTTP/2 preface or can't begin it,
  // within one deadline: a preface sent a byte at a time gets no longer.
  stream.expires_after(limits.header_read);
  while (buffer.size() < kHttp2Preface.size() && preface_prefix(buffer)) {
    const auto n = co_await stream.async_read_some(buffer.prepare(4096), asio::redirect_error(asio::use_awaitable, ec));
    const bool kept = permit.end_idle();
    if (ec || !kept) co_return;
    buffer.commit(n);
  }
  if (preface_prefix(buffer)) {
    if (!peer) co_return;
    stream.expires_never();
    co_await serve_http2(stream, buffer, std::move(service), std::move(runtime), *peer, limits, std::move(permit));
    co_return;
  }
  co_await serve_http1(stream, buffer, std::move(service), std::move(runtime), peer, limits, permit, idle_target);
}
#pragma GCC diagnostic pop

}  // namespace velmoran::sharedio

#pragma once
// The HTTP requests and responses the web front's layers and handlers work
// on, independent of the server implementation (HTTP/1.1 and HTTP/2 are both
// turned into these), and the shape of the middleware:
//
//   Service: request in, response out through a callback, so a layer may wait
//            (a ban lookup) without holding an I/O thread; it calls `respond`
//            exactly once, from any thread.
//   Layer:   wraps a service into another one.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "async_runtime/runtime.h"
#include "utils/ip_address.h"

namespace velmoran::sharedio {

struct HttpHeader {
  std::string name;
  std::string value;
};

// Header fields in the order received or set. Names compare without regard to letter case.
class HttpHeaders {
 public:
  // The first value of the name.
  std::optional<std::string_view> get(std::string_view name) const;
  bool contains(std::string_view name) const { return get(name).has_value(); }
  // Replaces every field of the name by one field with this value.
  void set(std::string_view name, std::string value);
  void append(std::string name, std::string value);
  void remove(std::string_view name);

  std::size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }
  auto begin() const { return fields_.begin(); }
  auto end() const { return fields_.end(); }

 private:
  std::vector<HttpHeader> fields_;
};

bool header_name_equals(std::string_view a, std::string_view b);

// Typed values attached to a request by the server and by layers (the peer
// address, the matched route, the web front's shared state).
class Extensions {
 public:
  template <class T>
  void insert(T value) {
    auto stored = std::make_shared<const T>(std::move(value));
    for (auto& [type, item] : items_) {
      if (type == std::type_index(typeid(T))) {
        item = std::move(stored);
        return;
      }
    }
    items_.emplace_back(std::type_index(typeid(T)), std::move(stored));
  }

  template <class T>
  const T* get() const {
    for (const auto& [type, item] : items_) {
      if (type == std::type_index(typeid(T))) return static_cast<const T*>(item.get());
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<std::type_index, std::shared_ptr<const void>>> items_;
};

// The remote socket address of the connection that carried a request.
struct PeerAddress {
  IpAddress ip;
  std::uint16_t port = 0;
};

std::string to_string(const PeerAddress& peer);

// An upgraded WebSocket connection (defined with the server's stream types in
// "sharedio/websocket_asio.h").
struct WebSocketConnection;
using WebSocketTask = std::function<void(std::unique_ptr<WebSocketConnection>)>;

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // path and query as received
  unsigned version = 11;  // 10, 11 or 20
  HttpHeaders headers;
  std::string body;
  // Set when the body could not be read to its end (a broken chunk, a
  // connection that ended early): the transport's error text. `body` then
  // holds only what arrived, and the connection closes after the answer.
  std::optional<std::string> body_error;
  std::optional<PeerAddress> peer;  // attached by the server to every request it reads
  Extensions extensions;
  RuntimeHandle runtime;  // the runtime serving the connection

  // The path of the target without the query; "/" for an empty path. A
  // target in absolute form gives the path after its authority.
  std::string_view path() const;
};

struct HttpResponse {
  unsigned status = 200;
  HttpHeaders headers;
  std::string body;
  // A body handed to many answers at once (a status page rendered once for
  // every request of its second): when set, it is sent instead of `body`,
  // and held, not copied, for as long as the answer is being sent.
  std::shared_ptr<const std::string> shared_body;
  // Set on a 101 answer to a WebSocket upgrade: the server completes the
  // handshake and hands the connection over. Dropping it without a call ends
  // the connection (and releases whatever the task holds).
  WebSocketTask websocket;
  // Set by a handler whose task failed: nothing is sent for the request and
  // the server closes the connection (an HTTP/2 stream is reset instead).
  // Layers pass such a response on untouched and log no answer for it.
  bool abandoned = false;

  // The bytes sent as the body: the shared one when set, else `body`.
  std::string_view body_text() const { return shared_body ? std::string_view(*shared_body) : std::string_view(body); }

  static HttpResponse empty(unsigned status);
  static HttpResponse abandon();
  static HttpResponse text(unsigned status, std::string body);  // text/plain; charset=utf-8
};

using Respond = std::function<void(HttpResponse)>;
using Service = std::function<void(HttpRequest, Respond)>;
using Layer = std::function<Service(Service)>;

// "Not Found" for 404 and so on; "" for an unknown code.
std::string_view reason_phrase(unsigned status);

inline constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";

// Visible ASCII as header checks read it: every byte a tab or 0x20 to 0x7E.
bool is_visible_ascii(std::string_view value);

}  // namespace velmoran::sharedio

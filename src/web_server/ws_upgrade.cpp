#include "web_server/ws_upgrade.h"

#include <utility>  // before Boost.Asio: 1.74's awaitable.hpp needs std::exchange

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "crypto/ticket.h"
#include "sharedio/blocking.h"
#include "sharedio/router.h"
#include "sharedio/websocket_asio.h"  // the task owns the upgraded connection
#include "utils/log.h"
#include "web_server/guards/ban_list.h"
#include "web_server/guards/used_keys.h"
#include "web_server/middleware.h"
#include "web_server/router.h"
#include "web_server/ws.h"

namespace velmoran::web_server {

using sharedio::HttpRequest;
using sharedio::HttpResponse;
using sharedio::Respond;

namespace {

// The resolution in its debug form: Ok(<address>) or Err(<why>).
std::string resolution_text(const std::optional<IpAddress>& resolution) {
  return resolution ? fmt::format("Ok({})", to_string(*resolution)) : std::string("Err(no client address)");
}

bool has_token(std::string_view value, std::string_view token) {
  // A comma-separated list, compared without regard to case.
  std::size_t start = 0;
  while (start <= value.size()) {
    auto end = value.find(',', start);
    if (end == std::string_view::npos) end = value.size();
    auto piece = value.substr(start, end - start);
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    if (sharedio::header_name_equals(piece, token)) return true;
    start = end + 1;
  }
  return false;
}

// A Sec-WebSocket-Key is the base64 form of 16 bytes: 24 characters.
constexpr std::size_t kWebSocketKeyLength = 24;

// The WebSocket layer's own rejection of a request that is no upgrade. It
// refuses everything the handshake would refuse later, so no such request
// gets as far as using up its ticket.
std::optional<HttpResponse> upgrade_rejection(const HttpRequest& request) {
  if (request.method != "GET") return HttpResponse::text(405, "Request method must be `GET`");
  if (request.version != 11) return HttpResponse::text(400, "WebSocket upgrade needs HTTP/1.1");
  if (!request.headers.contains("host")) return HttpResponse::text(400, "`Host` header missing");
  const auto connection = request.headers.get("connection");
  if (!connection || !has_token(*connection, "upgrade"))
    return HttpResponse::text(400, "Connection header did not include 'upgrade'");
  const auto upgrade = request.headers.get("upgrade");
  if (!upgrade || !sharedio::header_name_equals(*upgrade, "websocket"))
    return HttpResponse::text(400, "`Upgrade` header did not include 'websocket'");
  const auto version = request.headers.get("sec-websocket-version");
  if (!version || *version != "13") return HttpResponse::text(400, "`Sec-WebSocket-Version` header did not include '13'");
  const auto key = request.headers.get("sec-websocket-key");
  if (!key || key->empty()) return HttpResponse::text(400, "`Sec-WebSocket-Key` header missing");
  if (key->size() > kWebSocketKeyLength) return HttpResponse::text(400, "`Sec-WebSocket-Key` header is too long");
  return std::nullopt;
}

struct Admission {
  WebState state;
  IpAddress peer;
  std::optional<IpAddress> resolution;
  std::optional<IpAddress> forwarded;
  std::string ticket;
};

// Only an address that a trusted proxy's header named is a forwarded one
// (the resolution falls back to the peer itself).
std::optional<IpAddress> forwarded_address(const std::optional<IpAddress>& resolution, const IpAddress& peer) {
  if (resolution && *resolution != peer) return resolution;
  return std::nullopt;
}

// Steps after the ban check: address filter, capacity, upgrade.
void finish_admission(const Admission& a, const Respond& respond) {
  const std::string peer = to_string(a.peer);
  auto guard = modules::network::check_ip_filter(a.state->ip_filter, a.peer, a.forwarded);
  if (!guard) {
    VLOG_ERROR(kRouterLogTarget, "Can't handle filter lock: {} for addr: {}/{}",
               modules::network::ip_filter_refusal_name(guard.error()), peer, resolution_text(a.resolution));
    respond(HttpResponse::text(403, std::string(modules::network::ip_filter_refusal_text(guard.error()))));
    return;
  }
  const IpAddress connection_address = a.resolution ? *a.resolution : a.peer;
  auto slot = take_connection_slot(a.state, std::move(*guard));
  if (!slot) {
    VLOG_ERROR(kRouterLogTarget, "Can't handle ws_lock for addr: {} / {}", peer, to_string(connection_address));
    respond(HttpResponse::text(503, "Out of capacity"));
    return;
  }
  HttpResponse upgrade = HttpResponse::empty(101);
  // Held by the task; dropped unrun when the handshake fails, which frees the slot.
  auto held = std::make_shared<ConnectionSlot>(std::move(*slot));
  upgrade.websocket = [held, ticket = a.ticket, connection_address](
                          std::unique_ptr<sharedio::WebSocketConnection> connection) mutable {
    ws_connection_task(std::move(connection), std::move(ticket), std::move(held), connection_address);
  };
  respond(std::move(upgrade));
}

}  // namespace

std::string_view ticket_text_of(std::string_view capture) {
  while (!capture.empty() && capture.front() == '/') capture.remove_prefix(1);
  while (!capture.empty() && capture.back() == '/') capture.remove_suffix(1);
  return capture;
}

ConnectionSlot::ConnectionSlot(modules::network::IpFilterGuard guard, WebState state)
    : guard_(std::move(guard)), state_(std::move(state)) {}

ConnectionSlot::ConnectionSlot(ConnectionSlot&& other) noexcept
    : guard_(std::move(other.guard_)), state_(std::move(other.state_)) {
  other.guard_.reset();
}

ConnectionSlot::~ConnectionSlot() {
  if (!state_) return;
  state_->server_info->lower_open_connection_count();
  guard_.reset();
}

std::optional<ConnectionSlot> take_connection_slot(const WebState& state, modules::network::IpFilterGuard guard) {
  const std::uint32_t limit =
      std::min(state->server_info->connections_limit, modules::network::kMaxWebSocketConnections);
  if (state->server_info->raise_open_connection_count() > limit) {
    state->server_info->lower_open_connection_count();
    return std::nullopt;  // the guard goes now, giving its unit back
  }
  return ConnectionSlot(std::move(guard), state);
}

sharedio::Service ticket_ban_gate(sharedio::Service inner) {
  return [inner = std::move(inner)](HttpRequest request, Respond respond) {
    const auto* matched = request.extensions.get<sharedio::MatchedPath>();
    const WebState* state = request_state(request);
    if (matched && matched->pattern == kWebSocketRoute && state && *state && (*state)->ip_filter && request.peer) {
      const IpAddress peer = request.peer->ip;
      const auto forwarded = forwarded_address(request_client_address(request, (*state)->trusted_proxies), peer);
      if (modules::network::ip_filter_ticket_banned((*state)->ip_filter, peer, forwarded)) {
        respond(HttpResponse::text(403, "Banned"));
        return;
      }
    }
    inner(std::move(request), std::move(respond));
  };
}

void ws_upgrade_handler(HttpRequest request, Respond respond) {
  const WebState* state_ptr = request_state(request);
  const auto* capture = request.extensions.get<sharedio::PathCapture>();
  if (!state_ptr || !capture || !request.peer) {
    respond(HttpResponse::empty(500));
    return;
  }
  if (auto rejection = upgrade_rejection(request)) {
    respond(std::move(*rejection));
    return;
  }
  const WebState& state = *state_ptr;
  if (!state->ip_filter) {
    // Without an address filter (relay mode) clients come through the relay,
    // never through this endpoint.
    respond(HttpResponse::text(503, "Out of capacity"));
    return;
  }
  Admission admission;
  admission.state = state;
  admission.peer = request.peer->ip;
  admission.resolution = request_client_address(request, state->trusted_proxies);
  admission.forwarded = forwarded_address(admission.resolution, admission.peer);
  const std::string peer = to_string(admission.peer);
  VLOG_INFO(kRouterLogTarget, "New connection: addr={}, real={}", peer, resolution_text(admission.resolution));

  // One ticket is one key however its path and its numbers were written; a
  // claim lasts as long as the ticket could be presented again. The ticket
  // itself is never logged.
  admission.ticket = std::string(ticket_text_of(capture->value));
  const auto valid_until = crypto::verify_ticket_valid_until(admission.ticket, state->crypto);
  const auto claim_text = valid_until ? crypto::canonical_ticket_text(admission.ticket) : std::nullopt;
  const bool admitted_ticket =
      claim_text && claim_ticket_once(std::string(kWebSocketTicketPrefix) + *claim_text,
                                      std::chrono::system_clock::time_point(std::chrono::seconds(*valid_until)));
  if (!admitted_ticket) {
    // Counted per address: enough of them ban it (see ticket_ban_gate), and
    // the line is written now and then with the count since the last one.
    const auto note = modules::network::ip_filter_wrong_ticket(state->ip_filter, admission.peer, admission.forwarded);
    if (note.log) {
      VLOG_INFO(kRouterLogTarget, "Wrong ticket: addr={}, real_ip={}, count={}", peer,
                resolution_text(admission.resolution), note.count);
    }
    respond(HttpResponse::text(403, "Banned"));
    return;
  }

  // The ban lookup may wait for the authentication service: off the I/O threads.
  const std::string address_text = to_string(admission.resolution ? *admission.resolution : admission.peer);
  auto outcome = std::make_shared<BanOutcome>(BanOutcome::Unknown);
  auto ban_list = state->ban_list;
  // A ban service that does not answer in time counts as no answer: the
  // address is let in (as for any unknown outcome) and the lookup, still
  // running, caches its answer for the next admission.
  sharedio::run_blocking_for(
      request.runtime, kBanLookupWait,
      [ban_list, address_text, outcome] {
        if (ban_list) *outcome = ban_list->is_address_banned(address_text);
      },
      [admission = std::move(admission), address_text, outcome, respond = std::move(respond)](bool finished) {
        if (finished && *outcome == BanOutcome::Banned) {
          if (admission.resolution) {
            VLOG_INFO(kRouterLogTarget, "Banned address xff: addr={}, real_ip={}", address_text,
                      resolution_text(admission.resolution));
          } else {
            VLOG_INFO(kRouterLogTarget, "Banned address: addr={}", to_string(admission.peer));
          }
          respond(HttpResponse::text(403, "Banned"));
          return;
        }
        finish_admission(admission, respond);
      });
}

}  // namespace velmoran::web_server
